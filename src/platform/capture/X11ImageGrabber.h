#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <tl/expected.hpp>
#include <vector>

#include "platform/capture/BgraImage.h"
#include "platform/capture/ScreenCaptureBackend.h"

namespace qm {

class X11Connection;

// Reads rectangles of windows and pixmaps into memory it owns, through an MIT-SHM segment when
// the server offers one and through plain GetImage otherwise.
class X11ImageGrabber {
  public:
    explicit X11ImageGrabber(X11Connection& connection) : x_(connection) {}
    ~X11ImageGrabber();
    X11ImageGrabber(const X11ImageGrabber&) = delete;
    X11ImageGrabber& operator=(const X11ImageGrabber&) = delete;

    // The picture stays valid until the next grab. Pixels of a drawable without an alpha
    // channel come back opaque.
    tl::expected<BgraImageView, CaptureError> grab(xcb_drawable_t drawable, int x, int y, int width,
                                                   int height, int depth);

  private:
    bool ensureSegment(std::size_t bytes);
    void releaseSegment();

    X11Connection& x_;
    std::uint32_t segment_ = 0;  // xcb id, 0 when none is attached
    int shmID_ = -1;
    std::uint8_t* shmAddress_ = nullptr;
    std::size_t shmSize_ = 0;
    std::vector<std::uint8_t> plainImage_;
};

// The drawable vanished or could not be read.
inline constexpr const char* kGrabFailedText = "The screen contents could not be read.";

}  // namespace qm
