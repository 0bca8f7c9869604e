/*
 * Wraps a libavcodec H.264 decoder that turns access units into opaque BGRA buffers. `create` sets
 * up and opens the context; `decode` then copies each unit into a packet, sends it and hands over
 * every picture that is ready. One packet and one frame are reused across calls, so calls must not
 * overlap.
 */
#include "sources/rtsp/H264DecodeSession.h"

#include <cstring>

#include "sources/rtsp/H264PictureSize.h"

namespace qm {

tl::expected<std::unique_ptr<H264DecodeSession>, int> H264DecodeSession::create(
    const std::vector<std::uint8_t>& formatDescription) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return tl::unexpected(AVERROR_DECODER_NOT_FOUND);
    ffmpeg::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return tl::unexpected(AVERROR(ENOMEM));
    // FFmpeg may read past the end of the extradata, so it needs zeroed padding there. The context
    // frees this block itself, which is why it comes from FFmpeg's allocator.
    context->extradata = static_cast<std::uint8_t*>(
        av_mallocz(formatDescription.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) return tl::unexpected(AVERROR(ENOMEM));
    std::memcpy(context->extradata, formatDescription.data(), formatDescription.size());
    // The size leaves out the padding.
    context->extradata_size = int(formatDescription.size());
    // Pictures leave as soon as they are decoded: slice threads add no delay, frame threads do.
    context->thread_type = FF_THREAD_SLICE;
    // Zero lets the library choose the number of threads.
    context->thread_count = 0;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // The camera is an outside peer: its pictures are refused past the studio's largest size.
    context->max_pixels = std::int64_t(kMaxCameraPictureSide * kMaxCameraPictureSide);
    if (const int status = avcodec_open2(context.get(), codec, nullptr); status < 0) {
        return tl::unexpected(status);
    }
    // The constructor is private, so `std::make_unique` cannot be used.
    return std::unique_ptr<H264DecodeSession>(new H264DecodeSession(std::move(context)));
}

// Either allocation may give null; `decode` tests for that and then does nothing.
H264DecodeSession::H264DecodeSession(ffmpeg::CodecContextPtr context)
    : context_(std::move(context)), packet_(av_packet_alloc()), picture_(av_frame_alloc()) {}

void H264DecodeSession::decode(const std::vector<std::uint8_t>& sample,
                               const std::function<void(PixelBufferRef)>& onPicture) {
    if (!packet_ || !picture_ || sample.empty()) return;
    if (av_new_packet(packet_.get(), int(sample.size())) < 0) return;
    std::memcpy(packet_->data, sample.data(), sample.size());
    const int sent = avcodec_send_packet(context_.get(), packet_.get());
    // The decoder holds its own reference to what it accepted, so the packet can be emptied for
    // the next call.
    av_packet_unref(packet_.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) return;
    // A unit may complete no picture, one or several; the loop ends when the decoder has no more
    // to give or reports an error.
    while (avcodec_receive_frame(context_.get(), picture_.get()) == 0) {
        // Read from each picture, since the size can change within a stream, and copied because
        // the unref below resets the frame's fields.
        const int width = picture_->width;
        const int height = picture_->height;
        auto buffer = buffers_.take(width, height);
        // The plane pointers are borrowed from `picture_`, so it may be released only after the
        // conversion. Planes a format lacks are null.
        BgraConverter::Source source{AVPixelFormat(picture_->format), width, height, {}, {}};
        for (int plane = 0; plane < 4; ++plane) {
            source.planes[plane] = picture_->data[plane];
            source.strides[plane] = picture_->linesize[plane];
        }
        const auto converted =
            converter_.convert(source, {buffer->data(), buffer->bytesPerRow(), width, height});
        av_frame_unref(picture_.get());
        // A failed conversion loses just this picture; later ones are still delivered.
        if (!converted) continue;
        buffer->setOpaque(true);  // H.264 carries no alpha
        onPicture(std::move(buffer));
    }
}

}  // namespace qm
