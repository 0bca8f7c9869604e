/*
 * Turns a device's frame into BGRA in the caller's target. Uncompressed frames are measured first,
 * copied only if the scaler could read past their end, and described to `converter_` as planes and
 * strides. MJPEG frames go through a decoder that is opened on first use and kept, and its output
 * takes the same converter. The decoder, the padded copy and the log are reused between calls, so
 * one converter must not run two conversions at once.
 */
#include "platform/capture/VideoFrameConverter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace qm {
namespace {

tl::expected<void, std::string> failure(std::string text) {
    return tl::unexpected(std::move(text));
}

// Where the picture's last line ends, as the scaler reads it: chroma is shared by pixel pairs
// (a YUYV line, an NV12 chroma line, both rounded up to whole pairs) and NV12 has one chroma
// line per two lines, the last one included when the height is odd. None when the bytes do not
// hold the whole picture.
std::optional<std::size_t> pictureEnd(const RawVideoFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.bytesPerLine == 0 ||
        frame.bytesPerLine > std::size_t(INT32_MAX))
        return std::nullopt;
    // For NV12 at 5 by 3 with 8 bytes per line this gives 3 pairs, 6 bytes used per line and 3 + 2
    // = 5 lines, so the picture ends at 4 * 8 + 6 = 38. A YUYV line of the same width uses 12
    // bytes.
    const std::size_t pairs = (std::size_t(frame.width) + 1) / 2;
    const std::size_t height = std::size_t(frame.height);
    const bool yuyv = frame.pixelFormat == VideoPixelFormat::yuyv;
    const std::size_t lineBytes = yuyv ? pairs * 4 : pairs * 2;
    const std::size_t lines = yuyv ? height : height + (height + 1) / 2;
    // Dividing the size avoids a product that could overflow. It also asks for the last line's
    // padding, so the end returned below is never beyond `size`.
    if (frame.bytesPerLine < lineBytes || frame.size / frame.bytesPerLine < lines)
        return std::nullopt;
    return (lines - 1) * frame.bytesPerLine + lineBytes;
}

}  // namespace

tl::expected<void, std::string> VideoFrameConverter::convert(const RawVideoFrame& frame,
                                                             const BgraImageView& target) {
    if (frame.pixelFormat == VideoPixelFormat::mjpeg) return decodeJpeg(frame, target);

    const auto end = pictureEnd(frame);
    if (!end) return failure("The camera delivered a truncated picture.");
    const std::uint8_t* bytes = frame.data;
    // The scaler may read some bytes past the picture's end. If the buffer has too few there, the
    // picture is copied to memory that does; otherwise the device's buffer is used directly. The
    // subtraction cannot wrap, because the end lies within `size`.
    if (std::max(frame.readable, frame.size) - *end < kScalerReadAhead) {
        padded_.resize(*end + kScalerReadAhead);
        std::memcpy(padded_.data(), frame.data, *end);
        bytes = padded_.data();
    }
    BgraConverter::Source source;
    source.width = frame.width;
    source.height = frame.height;
    const std::size_t lumaSize = frame.bytesPerLine * std::size_t(frame.height);
    if (frame.pixelFormat == VideoPixelFormat::yuyv) {
        source.format = AV_PIX_FMT_YUYV422;
        source.planes[0] = bytes;
        source.strides[0] = int(frame.bytesPerLine);
    } else {
        source.format = AV_PIX_FMT_NV12;
        source.planes[0] = bytes;
        // The chroma plane follows the last luma line directly, with the same line length.
        source.planes[1] = bytes + lumaSize;
        source.strides[0] = source.strides[1] = int(frame.bytesPerLine);
    }
    return converter_.convert(source, target);
}

tl::expected<void, std::string> VideoFrameConverter::decodeJpeg(const RawVideoFrame& frame,
                                                                const BgraImageView& target) {
    // A non-null decoder means that setup succeeded completely.
    if (!jpegDecoder_) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec) return failure("This system cannot decode MJPEG.");
        jpegDecoder_.reset(avcodec_alloc_context3(codec));
        packet_.reset(av_packet_alloc());
        decoded_.reset(av_frame_alloc());
        if (!jpegDecoder_ || !packet_ || !decoded_ ||
            avcodec_open2(jpegDecoder_.get(), codec, nullptr) < 0) {
            // Dropped again so that the next frame repeats the setup instead of using a decoder
            // that was not opened.
            jpegDecoder_.reset();
            return failure("The MJPEG decoder could not be opened.");
        }
    }
    // An empty packet would tell the decoder that the stream has ended, after which it takes no
    // more pictures.
    if (frame.size == 0) return failure("The camera delivered an empty picture.");
    // Emptied for this frame, so an error text does not quote messages about an earlier one.
    decoderLog_.clear();
    ffmpeg::FfmpegLogCapture::Scope scope(decoderLog_);
    const auto undecodable = [this](int code) {
        std::string text = "The camera's picture could not be decoded: " + ffmpeg::errorText(code);
        if (const auto said = decoderLog_.text(); !said.empty()) text += " — " + said;
        return failure(std::move(text));
    };
    // The packet only borrows the device's buffer; the decoder copies what it keeps.
    packet_->data = const_cast<std::uint8_t*>(frame.data);
    packet_->size = int(frame.size);
    const int sent = avcodec_send_packet(jpegDecoder_.get(), packet_.get());
    // The pointer is cleared on success and failure alike, since the device may refill that buffer
    // after this call.
    packet_->data = nullptr;
    packet_->size = 0;
    if (sent < 0) return undecodable(sent);
    const int received = avcodec_receive_frame(jpegDecoder_.get(), decoded_.get());
    if (received < 0) return undecodable(received);
    BgraConverter::Source source;
    // Format and size come from the decoded picture, not from the frame's own fields.
    source.format = AVPixelFormat(decoded_->format);
    source.width = decoded_->width;
    source.height = decoded_->height;
    for (int plane = 0; plane < 4; ++plane) {
        source.planes[plane] = decoded_->data[plane];
        source.strides[plane] = decoded_->linesize[plane];
    }
    auto converted = converter_.convert(source, target);
    // Only now can the decoded picture be released, since the source planes point into it; its
    // result is kept in `converted` until then.
    av_frame_unref(decoded_.get());
    return converted;
}

}  // namespace qm
