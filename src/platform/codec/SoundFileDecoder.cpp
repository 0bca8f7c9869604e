/*
 * Decodes the best audio stream of a file into one float PCM buffer, refusing sounds too long for
 * a single buffer. Packets go through the decoder, then a resampler that settles every frame on
 * one rate, channel count and planar float layout, then into growing planes that are copied out at
 * the end. The length is checked twice: early from the stream's stated duration, and again as
 * samples arrive. Allocation failures travel as exceptions and become an error value at the public
 * function.
 */
#include "platform/codec/SoundFileDecoder.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "platform/codec/FfmpegHandles.h"

namespace qm::ffmpeg {

namespace {

tl::unexpected<SoundFileError> failure(SoundFileError::Code code, std::string message) {
    return tl::unexpected(SoundFileError{code, std::move(message)});
}

tl::unexpected<SoundFileError> unreadable(int rc) {
    return failure(SoundFileError::Code::unreadable, errorText(rc));
}

// The most frames a sound at `rate` may have: one buffer at its own rate and at `playbackRate`,
// with room for the resampler's history.
std::uint64_t frameLimit(double rate, double playbackRate) {
    // The smaller bound wins, so the sound fits both before and after resampling. At 44100 Hz
    // played at 48000 Hz, about 2,147,482,623 × 0.91875, or 1,972,999,659 frames, are allowed.
    const double limit = std::numeric_limits<int>::max() - 1024.0;
    return static_cast<std::uint64_t>(std::min(limit, limit * rate / playbackRate));
}

// The decoder's output, one growing plane per channel.
class Planes {
  public:
    Planes(int channels, std::uint64_t limit)
        : planes_(static_cast<std::size_t>(channels)), limit_(limit) {}
    // Appends `count` frames of `channels` planes; false once the sound is longer than the limit.
    bool append(const std::vector<std::vector<float>>& channels, std::uint64_t count) {
        // Checked before anything is copied, so a refused block leaves the planes as they were.
        if (frames_ + count > limit_) return false;
        for (std::size_t c = 0; c < planes_.size(); ++c) {
            // Only the first `count` samples are taken, because the source vectors are sized for
            // the resampler's upper bound and may be longer than what it produced.
            planes_[c].insert(planes_[c].end(), channels[c].begin(),
                              channels[c].begin() + static_cast<std::ptrdiff_t>(count));
        }
        frames_ += count;
        return true;
    }
    std::uint64_t frames() const { return frames_; }
    PcmBuffer buffer(double rate) const {
        // The cast loses nothing: the limit is below the largest int, and append never lets the
        // count pass it.
        const auto frames = static_cast<std::uint32_t>(frames_);
        PcmBuffer buffer(AudioFormat{rate, static_cast<int>(planes_.size())}, frames);
        buffer.setFrameLength(frames);
        for (std::size_t c = 0; c < planes_.size(); ++c) {
            std::memcpy(buffer.floatChannel(static_cast<int>(c)), planes_[c].data(),
                        frames * sizeof(float));
        }
        return buffer;
    }

  private:
    std::vector<std::vector<float>> planes_;
    std::uint64_t limit_;
    std::uint64_t frames_ = 0;
};

tl::expected<PcmBuffer, SoundFileError> decode(const std::string& path, double playbackRate) {
    AVFormatContext* rawInput = nullptr;
    if (int rc = avformat_open_input(&rawInput, path.c_str(), nullptr, nullptr); rc < 0) {
        return unreadable(rc);
    }
    InputContextPtr input(rawInput);
    if (int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0) return unreadable(rc);
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0) return unreadable(index);
    const AVStream& stream = *input->streams[index];
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (static_cast<int>(i) != index) input->streams[i]->discard = AVDISCARD_ALL;
    }
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    // Thrown rather than returned, so that it shares the out-of-memory handling in decodeSoundFile
    // with failed vector growth.
    if (!codec) throw std::bad_alloc();
    if (int rc = avcodec_parameters_to_context(codec.get(), stream.codecpar); rc < 0) {
        return unreadable(rc);
    }
    if (int rc = avcodec_open2(codec.get(), decoder, nullptr); rc < 0) return unreadable(rc);
    const int rate = codec->sample_rate;
    const int channels = codec->ch_layout.nb_channels;
    // The rate and channel count are used below as the output format and as vector sizes, so
    // values outside these ranges stop here.
    if (rate <= 0 || channels <= 0 || channels > 64) {
        return failure(SoundFileError::Code::unreadable, "no usable audio format");
    }

    const std::uint64_t limit = frameLimit(rate, playbackRate);
    // A stated duration allows refusal before any decoding: 441000 ticks at 1/44100 are 10 s, or
    // 441,000 frames at 44100 Hz. Streams without one are caught by the limit in append.
    if (stream.duration > 0) {
        const double told = static_cast<double>(stream.duration) * av_q2d(stream.time_base) * rate;
        if (told > static_cast<double>(limit)) {
            return failure(SoundFileError::Code::tooLong,
                           std::to_string(static_cast<long long>(told / rate)) + " s");
        }
    }

    // Made for the first frame, and again for a frame in another format: every frame comes out
    // at the first one's rate and channel count.
    SwrPtr resampler;
    int inFormat = -1, inRate = 0, inChannels = 0;
    auto prepare = [&](const AVFrame& frame) {
        const int frameChannels = frame.ch_layout.nb_channels;
        if (resampler && frame.format == inFormat && frame.sample_rate == inRate &&
            frameChannels == inChannels) {
            return true;
        }
        // Layouts are built from the channel counts alone, so a frame's own layout order is not
        // consulted.
        AVChannelLayout in, out;
        av_channel_layout_default(&in, frameChannels);
        av_channel_layout_default(&out, channels);
        SwrContext* raw = nullptr;
        const int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_FLTP, rate, &in,
                                           static_cast<AVSampleFormat>(frame.format),
                                           frame.sample_rate, 0, nullptr);
        // The pointer is taken over before the checks, so a context that fails to initialise is
        // still freed.
        resampler.reset(raw);
        if (rc < 0 || !resampler || swr_init(resampler.get()) < 0) return false;
        // Recorded only after success, so a later frame is compared with the format the resampler
        // really accepts.
        inFormat = frame.format;
        inRate = frame.sample_rate;
        inChannels = frameChannels;
        return true;
    };
    std::vector<std::vector<float>> converted(static_cast<std::size_t>(channels));
    std::vector<std::uint8_t*> outPlanes(static_cast<std::size_t>(channels));

    Planes planes(channels, limit);
    PacketPtr packet(av_packet_alloc());
    FramePtr decoded(av_frame_alloc());
    if (!packet || !decoded) throw std::bad_alloc();
    bool draining = false;
    for (;;) {
        int rc = avcodec_receive_frame(codec.get(), decoded.get());
        if (rc == AVERROR_EOF) break;
        if (rc == AVERROR(EAGAIN)) {
            // While draining there is no input left to give, so a request for more ends the loop.
            if (draining) break;
            rc = av_read_frame(input.get(), packet.get());
            if (rc == AVERROR_EOF) {
                draining = true;
                // The null packet makes the decoder release the frames it still holds; the loop
                // goes on until it reports the end.
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (rc < 0) return unreadable(rc);
            // For a packet of another stream, rc keeps the successful read result, so the check
            // below passes.
            if (packet->stream_index == index) rc = avcodec_send_packet(codec.get(), packet.get());
            // Released before the error check, so the packet is empty on each path out and for the
            // next read.
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) return unreadable(rc);
            continue;
        }
        if (rc < 0) return unreadable(rc);
        if (!prepare(*decoded)) {
            return failure(SoundFileError::Code::unreadable, "no usable audio format");
        }
        // An upper bound that also counts samples the resampler still holds from earlier frames,
        // so the output planes are never too small.
        const int room = swr_get_out_samples(resampler.get(), decoded->nb_samples);
        if (room < 0) return unreadable(room);
        for (std::size_t c = 0; c < converted.size(); ++c) {
            converted[c].resize(static_cast<std::size_t>(room));
            // Resizing can move a vector's storage, so the plane pointers are taken anew for each
            // frame.
            outPlanes[c] = reinterpret_cast<std::uint8_t*>(converted[c].data());
        }
        const int produced = swr_convert(resampler.get(), outPlanes.data(), room,
                                         const_cast<const std::uint8_t**>(decoded->extended_data),
                                         decoded->nb_samples);
        av_frame_unref(decoded.get());
        if (produced < 0) return unreadable(produced);
        if (!planes.append(converted, static_cast<std::uint64_t>(produced))) {
            return failure(SoundFileError::Code::tooLong, "longer than one buffer holds");
        }
    }
    // A file can decode without error and still hold no samples; that gets its own code instead of
    // an empty buffer.
    if (planes.frames() == 0) return failure(SoundFileError::Code::empty, "no samples");
    return planes.buffer(rate);
}

}  // namespace

tl::expected<PcmBuffer, SoundFileError> decodeSoundFile(const std::string& path,
                                                        double playbackRate) {
    try {
        return decode(path, playbackRate);
    } catch (const std::bad_alloc&) {
        return failure(SoundFileError::Code::outOfMemory, "not enough memory");
    } catch (const std::length_error&) {
        // A vector asked to grow past its maximum size throws length_error rather than bad_alloc;
        // both are reported alike.
        return failure(SoundFileError::Code::outOfMemory, "not enough memory");
    }
}

}  // namespace qm::ffmpeg
