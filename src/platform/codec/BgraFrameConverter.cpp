/*
 * Scales BGRA pictures into newly allocated frames of one fixed size and pixel format, with bars
 * or cropping when the proportions differ. Each conversion first makes the scaler and the
 * placement match the input size, then wraps the caller's pixels and the used part of the new
 * frame as two views and scales from one to the other. The placement is computed only when the
 * scaler is rebuilt, so the two belong together.
 */
#include "platform/codec/BgraFrameConverter.h"

#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "platform/codec/CodecThreadPolicy.h"

namespace qm::ffmpeg {

namespace {

// Rounds down to an even number, at least 2: 607 gives 606 and 1 gives 2. Formats with halved
// chroma need even sizes to keep whole chroma samples.
int evenDown(int value) { return std::max(2, value & ~1); }

}  // namespace

BgraFrameConverter::BgraFrameConverter(int outputWidth, int outputHeight,
                                       AVPixelFormat outputFormat, ScaleMode mode, int threads)
    : outputWidth_(outputWidth),
      outputHeight_(outputHeight),
      outputFormat_(outputFormat),
      mode_(mode),
      threads_(threads > 0 ? threads : CodecThreadPolicy::scalerThreads()) {}

// Starts from the whole input and output and shrinks one side of one of them. With 1920x1200 into
// 1280x720, `inWide` is 1382400 and `outWide` 1536000: letterbox fills 720 * 1920 / 1200 = 1152
// columns from x 64, trim reads 1920 * 720 / 1280 = 1080 input rows from y 60.
BgraFrameConverter::Placement BgraFrameConverter::placementFor(int width, int height) const {
    Placement p;
    p.srcW = width;
    p.srcH = height;
    p.dstW = outputWidth_;
    p.dstH = outputHeight_;
    // Compare proportions as integers: width * outH against height * outW.
    const auto inWide = static_cast<std::int64_t>(width) * outputHeight_;
    const auto outWide = static_cast<std::int64_t>(height) * outputWidth_;
    if (inWide == outWide) return p;
    if (mode_ == ScaleMode::letterbox) {
        if (inWide > outWide) {
            p.dstH = evenDown(
                static_cast<int>(static_cast<std::int64_t>(outputWidth_) * height / width));
            // The offset is made even too, so that it falls on a whole chroma sample: with 606 of
            // 720 rows used, 57 becomes 56.
            p.dstY = ((outputHeight_ - p.dstH) / 2) & ~1;
        } else {
            p.dstW = evenDown(
                static_cast<int>(static_cast<std::int64_t>(outputHeight_) * width / height));
            p.dstX = ((outputWidth_ - p.dstW) / 2) & ~1;
        }
    } else {
        if (inWide > outWide) {
            p.srcW = std::max(1, static_cast<int>(static_cast<std::int64_t>(height) * outputWidth_ /
                                                  outputHeight_));
            p.srcX = (width - p.srcW) / 2;
        } else {
            p.srcH = std::max(1, static_cast<int>(static_cast<std::int64_t>(width) * outputHeight_ /
                                                  outputWidth_));
            p.srcY = (height - p.srcH) / 2;
        }
    }
    return p;
}

tl::expected<void, std::string> BgraFrameConverter::prepare(int width, int height) {
    if (scaler_ && width == inputWidth_ && height == inputHeight_) return {};
    // Dropped before the rebuild, so that a failure leaves no scaler beside a placement for
    // another size and the next call tries again.
    scaler_.reset();
    placement_ = placementFor(width, height);
    SwsContext* context = sws_alloc_context();
    if (!context) return tl::unexpected(std::string("Cannot allocate the scaler"));
    SwsPtr scaler(context);
    av_opt_set_int(context, "srcw", placement_.srcW, 0);
    av_opt_set_int(context, "srch", placement_.srcH, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_BGRA, 0);
    av_opt_set_int(context, "dstw", placement_.dstW, 0);
    av_opt_set_int(context, "dsth", placement_.dstH, 0);
    av_opt_set_int(context, "dst_format", outputFormat_, 0);
    av_opt_set_int(context, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(context, "threads", threads_, 0);
    if (int rc = sws_init_context(context, nullptr, nullptr); rc < 0) {
        return tl::unexpected("Cannot set up the scaler: " + errorText(rc));
    }
    scaler_ = std::move(scaler);
    inputWidth_ = width;
    inputHeight_ = height;
    return {};
}

void BgraFrameConverter::clearToBlack(AVFrame& frame) const {
    ptrdiff_t linesizes[4];
    for (int i = 0; i < 4; ++i) linesizes[i] = frame.linesize[i];
    av_image_fill_black(frame.data, linesizes, outputFormat_, AVCOL_RANGE_MPEG, outputWidth_,
                        outputHeight_);
}

tl::expected<FramePtr, std::string> BgraFrameConverter::convert(const std::uint8_t* bgra,
                                                                std::size_t bytesPerRow, int width,
                                                                int height) {
    if (!bgra || width <= 0 || height <= 0) {
        return tl::unexpected(std::string("Empty picture"));
    }
    if (auto prepared = prepare(width, height); !prepared) return tl::unexpected(prepared.error());

    FramePtr frame(av_frame_alloc());
    if (!frame) return tl::unexpected(std::string("Out of memory"));
    frame->format = outputFormat_;
    frame->width = outputWidth_;
    frame->height = outputHeight_;
    if (int rc = av_frame_get_buffer(frame.get(), 0); rc < 0) {
        return tl::unexpected("Cannot allocate a frame: " + errorText(rc));
    }
    // Trim keeps the full output size, so only letterbox can leave an uncovered part, where a new
    // buffer's contents are undefined.
    const bool fillsOutput = placement_.dstW == outputWidth_ && placement_.dstH == outputHeight_;
    if (!fillsOutput) clearToBlack(*frame);

    // sws_scale() would use one thread only; sws_scale_frame() runs the slice threads. Both
    // frames are views: the source over the caller's bytes, the target over the placement's
    // part of the new frame.
    FramePtr source(av_frame_alloc());
    FramePtr target(av_frame_alloc());
    if (!source || !target) return tl::unexpected(std::string("Out of memory"));
    auto* origin = const_cast<std::uint8_t*>(bgra) +
                   static_cast<std::size_t>(placement_.srcY) * bytesPerRow +
                   static_cast<std::size_t>(placement_.srcX) * 4;
    // With a buffer the frame counts as reference counted, so the scaler can reference it without
    // copying pixels. The free callback does nothing because the caller owns them; they must stay
    // valid until the call returns.
    source->buf[0] = av_buffer_create(
        origin, static_cast<std::size_t>(placement_.srcH) * bytesPerRow,
        [](void*, std::uint8_t*) {}, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!source->buf[0]) return tl::unexpected(std::string("Out of memory"));
    source->data[0] = origin;
    source->linesize[0] = static_cast<int>(bytesPerRow);
    source->format = AV_PIX_FMT_BGRA;
    source->width = placement_.srcW;
    source->height = placement_.srcH;

    // Sharing the buffers makes the scaler write into `frame`; a target without buffers would be
    // given new ones.
    if (int rc = av_frame_ref(target.get(), frame.get()); rc < 0) {
        return tl::unexpected("Cannot reference a frame: " + errorText(rc));
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(outputFormat_);
    // Moves each plane's start to the placement's corner while `frame` keeps its own pointers. For
    // NV12 and x 64 the chroma plane moves 32 samples of 2 bytes, so 64 bytes.
    for (int plane = 0; plane < 4 && target->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int x = chroma ? placement_.dstX >> desc->log2_chroma_w : placement_.dstX;
        const int y = chroma ? placement_.dstY >> desc->log2_chroma_h : placement_.dstY;
        const int step = std::max(1, desc->comp[plane].step);
        target->data[plane] += static_cast<std::ptrdiff_t>(y) * target->linesize[plane] +
                               static_cast<std::ptrdiff_t>(x) * step;
    }
    target->width = placement_.dstW;
    target->height = placement_.dstH;
    if (int rc = sws_scale_frame(scaler_.get(), target.get(), source.get()); rc < 0) {
        return tl::unexpected("Cannot convert the picture: " + errorText(rc));
    }
    return frame;
}

}  // namespace qm::ffmpeg
