#pragma once

#include <array>
#include <string_view>

namespace qm {

// The kind of a live source, with the symbol shown for it. Never written to a file.
enum class SourceKind {
    camera,
    display,
    window,
    application,
    still,  // image files, snapshots, the black still, text, shapes and 3D text
    clip,
    ndi,
    rtsp,
    overlay,  // HTML overlays and on-screen ink
    browser,
};

inline constexpr std::array<SourceKind, 10> kAllSourceKinds = {
    SourceKind::camera,  SourceKind::display, SourceKind::window, SourceKind::application,
    SourceKind::still,   SourceKind::clip,    SourceKind::ndi,    SourceKind::rtsp,
    SourceKind::overlay, SourceKind::browser};

// Symbol-image name ("camera", "macwindow", ...), mapped to an icon by the interface.
std::string_view symbol(SourceKind kind);

}  // namespace qm
