/*
 * Writes already encoded packets into a QuickTime file through FFmpeg's muxer. The calls have an
 * order: create the file, add all streams, start, write packets, finish. The started flag guards
 * it, refusing streams after the header and packets before it. Packets arrive in the caller's time
 * base and are rescaled to the one the muxer settled on for the stream.
 */
#include "platform/codec/MovieMuxer.h"

#include <cmath>

extern "C" {
#include <libavutil/dict.h>
}

namespace qm::ffmpeg {

tl::expected<std::unique_ptr<MovieMuxer>, std::string> MovieMuxer::create(
    const std::filesystem::path& path, Options options) {
    AVFormatContext* raw = nullptr;
    const std::string name = path.string();
    // The format is named explicitly, so the path's extension does not choose the container.
    if (int rc = avformat_alloc_output_context2(&raw, nullptr, "mov", name.c_str()); rc < 0) {
        return tl::unexpected("Cannot create a movie writer: " + errorText(rc));
    }
    // Owning the context before the file is opened means a failed avio_open still frees it.
    OutputContextPtr context(raw);
    if (int rc = avio_open(&context->pb, name.c_str(), AVIO_FLAG_WRITE); rc < 0) {
        return tl::unexpected("Cannot open " + name + ": " + errorText(rc));
    }
    return std::unique_ptr<MovieMuxer>(new MovieMuxer(path, options, std::move(context)));
}

MovieMuxer::MovieMuxer(std::filesystem::path path, Options options, OutputContextPtr context)
    : path_(std::move(path)), options_(options), context_(std::move(context)) {}

tl::expected<int, std::string> MovieMuxer::addStream(const AVCodecContext& encoder) {
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters) return tl::unexpected(std::string("Out of memory"));
    avcodec_parameters_from_context(parameters, &encoder);
    // The other overload copies the parameters, so the temporary set can be freed right after.
    auto index = addStream(*parameters, encoder.time_base);
    avcodec_parameters_free(&parameters);
    return index;
}

tl::expected<int, std::string> MovieMuxer::addStream(const AVCodecParameters& parameters,
                                                     AVRational timeBase) {
    if (started_) return tl::unexpected(std::string("The movie has already started"));
    AVStream* stream = avformat_new_stream(context_.get(), nullptr);
    if (!stream) return tl::unexpected(std::string("Cannot add a track"));
    if (int rc = avcodec_parameters_copy(stream->codecpar, &parameters); rc < 0) {
        return tl::unexpected("Cannot add a track: " + errorText(rc));
    }
    // A tag carried over from another container may not be valid in this one; zero lets the muxer
    // pick its own.
    stream->codecpar->codec_tag = 0;
    // This is only a request: writing the header may change the stream's time base.
    stream->time_base = timeBase;
    return stream->index;
}

tl::expected<void, std::string> MovieMuxer::start() {
    AVDictionary* dictionary = nullptr;
    av_dict_set_int(&dictionary, "video_track_timescale", options_.videoTimeScale, 0);
    if (options_.fragmented) {
        // An empty moov up front and self-contained fragments: nothing at the end is needed to
        // read what was written.
        av_dict_set(&dictionary, "movflags", "empty_moov+default_base_moof+frag_discont", 0);
        av_dict_set_int(&dictionary, "frag_duration",
                        std::llround(options_.fragmentSeconds * 1'000'000), 0);
        // Each fragment reaches the file as soon as it is complete, not when a buffer fills.
        context_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    }
    const int rc = avformat_write_header(context_.get(), &dictionary);
    // The header call takes out the options it recognised and leaves the rest, which must be freed
    // on success and failure alike.
    av_dict_free(&dictionary);
    if (rc < 0) return tl::unexpected("Cannot start writing: " + errorText(rc));
    started_ = true;
    return {};
}

tl::expected<void, std::string> MovieMuxer::write(AVPacket& packet, int stream,
                                                  AVRational timeBase) {
    if (!started_) return tl::unexpected(std::string("The movie has not started"));
    if (stream < 0 || stream >= static_cast<int>(context_->nb_streams)) {
        return tl::unexpected(std::string("No such track"));
    }
    packet.stream_index = stream;
    // The stream's time base is read here, after the header fixed it. From 1/30 to 1/600, a time
    // stamp of 15 becomes 300.
    av_packet_rescale_ts(&packet, timeBase, context_->streams[stream]->time_base);
    // The muxer may hold packets back to order them by decoding time across streams.
    if (int rc = av_interleaved_write_frame(context_.get(), &packet); rc < 0) {
        return tl::unexpected("Cannot write to the movie: " + errorText(rc));
    }
    return {};
}

tl::expected<void, std::string> MovieMuxer::finish() {
    if (!started_) return tl::unexpected(std::string("The movie has not started"));
    // Cleared before the trailer is tried, so a second call is refused even if this one fails.
    started_ = false;
    const int rc = av_write_trailer(context_.get());
    // The file is closed even when the trailer failed. avio_closep also nulls the pointer, so the
    // context's deleter does not close it again.
    const int closed = avio_closep(&context_->pb);
    if (rc < 0) return tl::unexpected("Cannot finish the movie: " + errorText(rc));
    if (closed < 0) return tl::unexpected("Cannot close the movie: " + errorText(closed));
    return {};
}

}  // namespace qm::ffmpeg
