/*
 * Copies a rectangle of an X drawable into memory that it keeps between calls. A grab first tries
 * a shared memory segment, reused while it is large enough, and turns to a plain GetImage request
 * when the extension is absent or the segment cannot be set up. Either way the result is a view
 * with 4 bytes per pixel into the object's own storage, so the next grab may overwrite or free it.
 */
#include "platform/capture/X11ImageGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstring>

#include "platform/x11/X11Connection.h"

namespace qm {
namespace {

// Byte 3 is alpha in BGRA, but at depth 24 it is only padding whose value cannot be relied on.
void makeOpaque(const BgraImageView& image) {
    for (int y = 0; y < image.height; ++y) {
        std::uint8_t* pixel = image.row(y);
        for (int x = 0; x < image.width; ++x) pixel[4 * x + 3] = 0xff;
    }
}

}  // namespace

X11ImageGrabber::~X11ImageGrabber() { releaseSegment(); }

bool X11ImageGrabber::ensureSegment(std::size_t bytes) {
    // A larger segment serves smaller grabs too, since the server writes from offset 0.
    if (segment_ && shmSize_ >= bytes) return true;
    releaseSegment();
    shmID_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmID_ < 0) return false;
    void* address = shmat(shmID_, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(shmID_, IPC_RMID, nullptr);
        shmID_ = -1;
        return false;
    }
    shmAddress_ = static_cast<std::uint8_t*>(address);
    shmSize_ = bytes;
    segment_ = xcb_generate_id(x_.get());
    auto error = xcbReply(xcb_request_check(
        x_.get(), xcb_shm_attach_checked(x_.get(), segment_, std::uint32_t(shmID_), 0)));
    // Once the server holds the segment it may be marked for removal; it lives until detached.
    shmctl(shmID_, IPC_RMID, nullptr);
    if (error) {
        // The server refused the id, so it is zeroed first; otherwise releaseSegment() would send
        // a detach for a segment that was never attached.
        segment_ = 0;
        releaseSegment();
        return false;
    }
    return true;
}

void X11ImageGrabber::releaseSegment() {
    if (segment_) xcb_shm_detach(x_.get(), segment_);
    segment_ = 0;
    if (shmAddress_) shmdt(shmAddress_);
    shmAddress_ = nullptr;
    shmSize_ = 0;
    shmID_ = -1;
}

tl::expected<BgraImageView, CaptureError> X11ImageGrabber::grab(xcb_drawable_t drawable, int x,
                                                                int y, int width, int height,
                                                                int depth) {
    if (width <= 0 || height <= 0) return tl::unexpected(CaptureError{kGrabFailedText});
    const std::size_t bytesPerRow = std::size_t(width) * 4;
    const std::size_t bytes = bytesPerRow * std::size_t(height);
    BgraImageView image{nullptr, bytesPerRow, width, height};

    if (x_.hasShm() && ensureSegment(bytes)) {
        auto reply = xcbReply(xcb_shm_get_image_reply(
            x_.get(),
            xcb_shm_get_image(x_.get(), drawable, std::int16_t(x), std::int16_t(y),
                              std::uint16_t(width), std::uint16_t(height), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
            nullptr));
        // A failed request through the segment ends the grab; GetImage is not tried after it.
        if (!reply) return tl::unexpected(CaptureError{kGrabFailedText});
        image.data = shmAddress_;
    } else {
        auto reply = xcbReply(xcb_get_image_reply(
            x_.get(),
            xcb_get_image(x_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(x),
                          std::int16_t(y), std::uint16_t(width), std::uint16_t(height), ~0u),
            nullptr));
        // A short reply is refused because the copy below reads exactly `bytes` bytes.
        if (!reply || std::size_t(xcb_get_image_data_length(reply.get())) < bytes) {
            return tl::unexpected(CaptureError{kGrabFailedText});
        }
        plainImage_.assign(xcb_get_image_data(reply.get()),
                           xcb_get_image_data(reply.get()) + bytes);
        image.data = plainImage_.data();
    }
    if (depth != 32) makeOpaque(image);
    return image;
}

}  // namespace qm
