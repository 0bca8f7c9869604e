/*
 * Cuts a time range out of a movie by copying its compressed packets into a new file.
 * exportTrimmedMovie() checks the destination, opens the source and hands it to copyRange(), which
 * sets up matching output streams, seeks, and then filters and shifts packets one by one. The
 * first video key frame read after the seek becomes the zero point for all streams. Errors travel
 * back as values, and the outer function removes the partial file.
 */
#include "outputs/TrimmedMovieExport.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "outputs/UniquePath.h"
#include "platform/codec/FfmpegHandles.h"
#include "platform/codec/OutputContext.h"

namespace qm {

namespace {

tl::unexpected<TrimExportError> failure(const std::string& reason) {
    return tl::unexpected(TrimExportError{TrimExportError::Code::failed, reason});
}

tl::unexpected<TrimExportError> failure(const char* step, int code) {
    return failure(std::string(step) + ": " + ffmpeg::errorText(code));
}

struct Copied {
    int output = -1;    // the output stream, -1 for streams left out
    bool done = false;  // past the end of the range
};

tl::expected<void, TrimExportError> copyRange(AVFormatContext* input,
                                              const std::filesystem::path& destination,
                                              double start, double end) {
    AVFormatContext* raw = nullptr;
    if (const int code = avformat_alloc_output_context2(&raw, nullptr, "mov", destination.c_str());
        code < 0 || !raw)
        return failure("Cannot make the movie", code);
    ffmpeg::OutputContextPtr output(raw);

    std::vector<Copied> streams(input->nb_streams);
    int videoStream = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const auto* parameters = input->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO &&
            parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Only the first video stream is copied; further ones keep output = -1, and their
            // packets are dropped in the loop. Audio streams are not limited this way.
            if (videoStream >= 0) continue;
            videoStream = int(i);
        }
        AVStream* copy = avformat_new_stream(output.get(), nullptr);
        if (!copy) return failure("Cannot add a stream");
        if (const int code = avcodec_parameters_copy(copy->codecpar, parameters); code < 0)
            return failure("Cannot copy the stream", code);
        // The tag belongs to the source's container and may not be valid in a mov file; 0 lets the
        // muxer choose its own.
        copy->codecpar->codec_tag = 0;
        copy->time_base = input->streams[i]->time_base;
        streams[i].output = copy->index;
    }
    if (videoStream < 0) return failure("The clip has no video");

    if (const int code = avio_open(&output->pb, destination.c_str(), AVIO_FLAG_WRITE); code < 0)
        return failure("Cannot write the file", code);
    if (const int code = avformat_write_header(output.get(), nullptr); code < 0)
        return failure("Cannot write the movie header", code);

    // Stream index -1 makes the seek take AV_TIME_BASE units, so a start of 1.5 s becomes 1500000.
    // The backward flag asks for a point at or before it, as a copied picture can only be decoded
    // from a key frame onwards.
    const auto startTs = static_cast<std::int64_t>(start * AV_TIME_BASE);
    if (const int code = av_seek_frame(input, -1, startTs, AVSEEK_FLAG_BACKWARD); code < 0)
        return failure("Cannot seek in the clip", code);

    ffmpeg::PacketPtr packet(av_packet_alloc());
    // The range's first key frame, in AV_TIME_BASE units; everything is shifted back by it.
    std::optional<std::int64_t> origin;
    bool readAny = false;         // the seek did not land at the end of the file
    bool pictureInRange = false;  // a picture shown between start and end was copied
    auto remaining = std::count_if(streams.begin(), streams.end(),
                                   [](const Copied& s) { return s.output >= 0; });
    while (remaining > 0) {
        const int read = av_read_frame(input, packet.get());
        if (read == AVERROR_EOF) break;
        if (read < 0) return failure("Cannot read the clip", read);
        readAny = true;
        // Some containers announce streams only while they are read; those are not copied.
        if (packet->stream_index < 0 || std::size_t(packet->stream_index) >= streams.size()) {
            av_packet_unref(packet.get());
            continue;
        }
        auto& stream = streams[packet->stream_index];
        const AVRational base = input->streams[packet->stream_index]->time_base;
        const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const bool keep = stream.output >= 0 && !stream.done && time != AV_NOPTS_VALUE;
        // Until a video key frame sets the origin, packets of all streams are dropped, so audio
        // read ahead of it is not copied.
        if (keep && !origin && packet->stream_index == videoStream &&
            (packet->flags & AV_PKT_FLAG_KEY))
            origin = av_rescale_q(time, base, AV_TIME_BASE_Q);
        if (!keep || !origin || av_rescale_q(time, base, AV_TIME_BASE_Q) < *origin) {
            av_packet_unref(packet.get());
            continue;
        }
        // Each stream ends by itself at its first packet at or past the end; reading stops early
        // once remaining reaches 0.
        if (av_q2d(base) * double(time) >= end) {
            stream.done = true;
            --remaining;
            av_packet_unref(packet.get());
            continue;
        }
        // The lead-in from the key frame to start is copied but does not count as a picture in
        // range. With start = 2.0, a picture at 1.98 lasting 0.04 s is still shown at 2.0 and
        // counts; one at 1.90 does not.
        if (packet->stream_index == videoStream &&
            av_q2d(base) * double(time + std::max<std::int64_t>(packet->duration, 0)) > start)
            pictureInRange = true;
        // The origin is converted to the stream's own units: 2 s is 2000000, which in a 1/48000
        // base is a shift of 96000, so a packet at 97024 moves to 1024.
        const std::int64_t shift = av_rescale_q(*origin, AV_TIME_BASE_Q, base);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts -= shift;
        packet->stream_index = stream.output;
        packet->pos = -1;
        // avformat_write_header may have replaced the time base requested for the output stream,
        // so the one it has now is used.
        av_packet_rescale_ts(packet.get(), base, output->streams[stream.output]->time_base);
        // This call takes over the packet's data and leaves the packet blank, so no unref is
        // needed before the next read.
        if (const int code = av_interleaved_write_frame(output.get(), packet.get()); code < 0)
            return failure("Cannot write the movie", code);
    }
    // Having an origin but no picture in range, or reading nothing after the seek, means the range
    // misses the clip. Packets without any usable key frame are a different failure, reported
    // next.
    if (!pictureInRange && (origin || !readAny))
        return tl::unexpected(TrimExportError{TrimExportError::Code::pastTheEnd, {}});
    if (!origin) return failure("The range holds no key frame");
    if (const int code = av_write_trailer(output.get()); code < 0)
        return failure("Cannot finish the movie", code);
    return {};
}

}  // namespace

tl::expected<void, TrimExportError> exportTrimmedMovie(const std::filesystem::path& source,
                                                       const std::filesystem::path& destination,
                                                       double start, double end) {
    // This returns before the clean-up below, so a file that was already there is not removed.
    if (!isFreeOrReservedFile(destination))
        return failure("A file already exists at " + destination.string() + ".");
    // The lambda's scope closes the input, and copyRange() releases its output, before the
    // destination is removed.
    auto exported = [&]() -> tl::expected<void, TrimExportError> {
        AVFormatContext* raw = nullptr;
        if (avformat_open_input(&raw, source.c_str(), nullptr, nullptr) < 0)
            return tl::unexpected(TrimExportError{TrimExportError::Code::cannotRead, {}});
        ffmpeg::InputContextPtr input(raw);
        if (avformat_find_stream_info(input.get(), nullptr) < 0)
            return tl::unexpected(TrimExportError{TrimExportError::Code::cannotRead, {}});
        return copyRange(input.get(), destination, start, end);
    }();
    if (!exported) {
        std::error_code error;
        // The error_code overload does not throw, and its result is ignored so that the caller
        // gets the export's own error.
        std::filesystem::remove(destination, error);
    }
    return exported;
}

}  // namespace qm
