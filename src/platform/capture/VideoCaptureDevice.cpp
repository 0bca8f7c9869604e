/*
 * Maps device errors to fixed sentences; the views point to string literals and so stay valid for
 * the whole run.
 */
#include "platform/capture/VideoCaptureDevice.h"

namespace qm {

std::string_view videoDeviceErrorText(VideoDeviceError error) {
    switch (error) {
        case VideoDeviceError::accessDenied:
            return "Access to the camera was refused.";
        case VideoDeviceError::deviceGone:
            return "The camera is no longer connected.";
        case VideoDeviceError::busy:
            return "The camera is in use by another program.";
        case VideoDeviceError::formatRefused:
            return "The camera refused the format.";
        case VideoDeviceError::ioFailed:
            return "The camera stopped delivering pictures.";
    }
    // Reached only by a value outside the enum. Without a `default`, a compiler can warn when a
    // new error has no text.
    return "Unknown camera error.";
}

}  // namespace qm
