#pragma once

#include "platform/capture/VideoCaptureDevice.h"

namespace qm {

VideoDeviceError videoDeviceErrorFromErrno(int error);

// ioctl that retries when interrupted by a signal.
int v4l2Ioctl(int fd, unsigned long request, void* argument);

}  // namespace qm
