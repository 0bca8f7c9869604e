/*
 * Wraps the V4L2 ioctl and sorts `errno` values into the few device errors the rest of the capture
 * code handles, with `ioFailed` for whatever has no closer match.
 */
#include "platform/capture/V4l2Errors.h"

#include <sys/ioctl.h>

#include <cerrno>

namespace qm {

VideoDeviceError videoDeviceErrorFromErrno(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return VideoDeviceError::accessDenied;
        case ENODEV:
        case ENOENT:
        case ENXIO:
            return VideoDeviceError::deviceGone;
        case EBUSY:
            return VideoDeviceError::busy;
        case EINVAL:
            return VideoDeviceError::formatRefused;
        default:
            return VideoDeviceError::ioFailed;
    }
}

int v4l2Ioctl(int fd, unsigned long request, void* argument) {
    int result;
    // `errno` is looked at only after a result of -1, since a successful call leaves an old value
    // in it.
    do {
        result = ::ioctl(fd, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace qm
