#include "platform/capture/VideoFrameConverter.h"

namespace qm {
namespace {

tl::expected<void, std::string> failure(std::string text) {
    return tl::unexpected(std::move(text));
}

}  // namespace

tl::expected<void, std::string> VideoFrameConverter::convert(const RawVideoFrame& frame,
                                                             const BgraImageView& target) {
    if (frame.pixelFormat == VideoPixelFormat::mjpeg) return decodeJpeg(frame, target);

    BgraConverter::Source source;
    source.width = frame.width;
    source.height = frame.height;
    const std::size_t lumaSize = frame.bytesPerLine * std::size_t(frame.height);
    if (frame.pixelFormat == VideoPixelFormat::yuyv) {
        if (frame.bytesPerLine < std::size_t(frame.width) * 2 || frame.size < lumaSize) {
            return failure("The camera delivered a truncated picture.");
        }
        source.format = AV_PIX_FMT_YUYV422;
        source.planes[0] = frame.data;
        source.strides[0] = int(frame.bytesPerLine);
    } else {
        if (frame.bytesPerLine < std::size_t(frame.width) || frame.size < lumaSize + lumaSize / 2) {
            return failure("The camera delivered a truncated picture.");
        }
        source.format = AV_PIX_FMT_NV12;
        source.planes[0] = frame.data;
        source.planes[1] = frame.data + lumaSize;
        source.strides[0] = source.strides[1] = int(frame.bytesPerLine);
    }
    return converter_.convert(source, target);
}

tl::expected<void, std::string> VideoFrameConverter::decodeJpeg(const RawVideoFrame& frame,
                                                                const BgraImageView& target) {
    if (!jpegDecoder_) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec) return failure("This system cannot decode MJPEG.");
        jpegDecoder_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        decoded_.reset(av_frame_alloc());
        if (!jpegDecoder_ || !packet_ || !decoded_ ||
            avcodec_open2(jpegDecoder_.get(), codec, nullptr) < 0) {
            jpegDecoder_.reset();
            return failure("The MJPEG decoder could not be opened.");
        }
    }
    if (frame.size == 0) return failure("The camera delivered an empty picture.");
    // The packet only borrows the device's buffer; the decoder copies what it keeps.
    packet_->data = const_cast<std::uint8_t*>(frame.data);
    packet_->size = int(frame.size);
    const int sent = avcodec_send_packet(jpegDecoder_.get(), packet_.get());
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent < 0)
        return failure("The camera's picture could not be decoded: " + ffmpeg::errorText(sent));
    const int received = avcodec_receive_frame(jpegDecoder_.get(), decoded_.get());
    if (received < 0) {
        return failure("The camera's picture could not be decoded: " + ffmpeg::errorText(received));
    }
    BgraConverter::Source source;
    source.format = AVPixelFormat(decoded_->format);
    source.width = decoded_->width;
    source.height = decoded_->height;
    for (int plane = 0; plane < 4; ++plane) {
        source.planes[plane] = decoded_->data[plane];
        source.strides[plane] = decoded_->linesize[plane];
    }
    auto converted = converter_.convert(source, target);
    av_frame_unref(decoded_.get());
    return converted;
}

}  // namespace qm
