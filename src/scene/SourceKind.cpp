/*
 * Maps each kind of source to the name of its symbol image, using a switch without a default so
 * that compilers can warn about an unhandled kind.
 */
#include "scene/SourceKind.h"

namespace qm {

std::string_view symbol(SourceKind kind) {
    switch (kind) {
        case SourceKind::camera:
            return "camera";
        case SourceKind::display:
            return "display";
        case SourceKind::window:
            return "macwindow";
        case SourceKind::application:
            return "app.dashed";
        case SourceKind::still:
            return "photo";
        case SourceKind::clip:
            return "film";
        case SourceKind::ndi:
            return "network";
        case SourceKind::rtsp:
            return "video.badge.waveform";
        case SourceKind::overlay:
            return "globe";
        case SourceKind::browser:
            return "safari";
    }
    // Reached only by a value outside the enumerators; it gets the same symbol as a still.
    return "photo";
}

}  // namespace qm
