/*
 * Converts pictures through one swscale context that the first `convert` builds in `prepare` and
 * later calls reuse. Source and target memory are wrapped in frames that do not own it, so the
 * result is written directly into the caller's buffer. The context is tied to the size given at
 * construction, and each failure comes back as text.
 */
#include "platform/virtualcam/YuyvConverter.h"

#include <thread>

extern "C" {
#include <libavutil/opt.h>
}

namespace qm {

namespace {
// A frame over memory someone else owns (sws_scale_frame wants reference-counted frames).
ffmpeg::FramePtr viewOver(std::uint8_t* data, std::size_t bytesPerRow, int width, int height,
                          AVPixelFormat format) {
    // The free callback does nothing, so releasing the frame leaves the pixels alone; their owner
    // must keep them alive for as long as the frame is used. Null means an allocation failed.
    ffmpeg::FramePtr frame(av_frame_alloc());
    if (!frame) return nullptr;
    frame->buf[0] = av_buffer_create(
        data, bytesPerRow * static_cast<std::size_t>(height), [](void*, std::uint8_t*) {}, nullptr,
        0);
    if (!frame->buf[0]) return nullptr;
    frame->data[0] = data;
    frame->linesize[0] = static_cast<int>(bytesPerRow);
    frame->width = width;
    frame->height = height;
    frame->format = format;
    return frame;
}
}  // namespace

// `hardware_concurrency` may return 0 when the count is unknown, hence the minimum of one thread.
YuyvConverter::YuyvConverter(int width, int height, int threads)
    : width_(width),
      height_(height),
      threads_(threads > 0 ? threads
                           : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) {}

tl::expected<void, std::string> YuyvConverter::prepare() {
    // `scaler_` is set only at the very end, so after a failure the half-built context is freed by
    // `owned` and the next call tries again.
    if (scaler_) return {};
    SwsContext* context = sws_alloc_context();
    if (!context) return tl::unexpected(std::string("Out of memory"));
    ffmpeg::SwsPtr owned(context);
    av_opt_set_int(context, "srcw", width_, 0);
    av_opt_set_int(context, "srch", height_, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(context, "dstw", width_, 0);
    av_opt_set_int(context, "dsth", height_, 0);
    av_opt_set_int(context, "dst_format", AV_PIX_FMT_YUYV422, 0);
    av_opt_set_int(context, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(context, "threads", threads_, 0);
    // The options above must be set before this call, which builds the context from them.
    if (int rc = sws_init_context(context, nullptr, nullptr); rc < 0) {
        return tl::unexpected("Cannot set up the YUYV conversion: " + ffmpeg::errorText(rc));
    }
    const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
    // Full-range input becomes limited-range output: black 0 turns into luma 16 and white 255 into
    // 235. Brightness stays at 0, and 1 << 16 is 1.0 in 16.16 fixed point for contrast and
    // saturation.
    sws_setColorspaceDetails(context, bt601, /*srcRange full*/ 1, bt601, /*dstRange limited*/ 0, 0,
                             1 << 16, 1 << 16);
    scaler_ = std::move(owned);
    return {};
}

tl::expected<void, std::string> YuyvConverter::convert(const PixelBuffer& picture,
                                                       std::uint8_t* target,
                                                       std::size_t targetBytesPerRow) {
    if (picture.width() != width_ || picture.height() != height_) {
        return tl::unexpected(std::string("The picture is not ") + std::to_string(width_) + "×" +
                              std::to_string(height_));
    }
    if (auto ready = prepare(); !ready) return ready;
    picture.waitUntilReady();
    // The cast is there because a frame's data pointer is not const; the scaler only reads the
    // source.
    auto source = viewOver(const_cast<std::uint8_t*>(picture.data()), picture.bytesPerRow(), width_,
                           height_, AV_PIX_FMT_BGRA);
    auto destination = viewOver(target, targetBytesPerRow, width_, height_, AV_PIX_FMT_YUYV422);
    if (!source || !destination) return tl::unexpected(std::string("Out of memory"));
    // These tags must agree with the matrix and range chosen in `prepare`.
    destination->color_range = AVCOL_RANGE_MPEG;
    destination->colorspace = AVCOL_SPC_SMPTE170M;
    if (int rc = sws_scale_frame(scaler_.get(), destination.get(), source.get()); rc < 0) {
        return tl::unexpected("Cannot convert the picture: " + ffmpeg::errorText(rc));
    }
    return {};
}

}  // namespace qm
