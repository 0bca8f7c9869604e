/*
 * Turns a buffered replay into a movie by copying the encoded video packets and encoding the raw
 * audio, both shifted so that the first key frame lies at time zero. writeReplayFile checks the
 * contents, then drives the muxer in a fixed order: add the tracks, start, write everything,
 * finish. ReplayMux merges the two lists by host time and is used for one file. Trouble with the
 * audio setup costs the sound, while a video or write error ends the save and removes the file.
 */
#include "outputs/ReplayFileWriter.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/Log.h"
#include "outputs/UniquePath.h"
#include "platform/codec/EncoderOpening.h"
#include "platform/codec/MovieMuxer.h"
#include "platform/codec/PlanarAudioFrames.h"

namespace qm {

namespace {

constexpr AVRational hostTimeBase{1, 1'000'000};
constexpr int sampleRate = 48000;

tl::expected<ffmpeg::CodecContextPtr, std::string> openAac() {
    // The global header flag puts the AAC configuration into the codec parameters, where the movie
    // header needs it, instead of into the stream.
    return ffmpeg::openEncoder("aac", [](AVCodecContext& c) {
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.sample_rate = sampleRate;
        av_channel_layout_default(&c.ch_layout, 2);
        c.bit_rate = 256'000;
        c.time_base = {1, sampleRate};
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
}

// Muxes the kept frames and the audio after the first of them, in time order.
class ReplayMux {
  public:
    // `muxer` and `contents` are held by reference and must outlive this object. `firstFrame` must
    // be a valid index into the video list, because its host time and timestamp become the origin
    // of both tracks.
    ReplayMux(ffmpeg::MovieMuxer& muxer, const ReplayContents& contents, std::size_t firstFrame)
        : muxer_(muxer), contents_(contents), frame_(firstFrame), packet_(av_packet_alloc()) {
        firstHost_ = contents.video[firstFrame].host;
        firstPts_ = contents.video[firstFrame].packet->pts;
    }

    // Must run before the muxer starts, as the movie header describes the tracks.
    tl::expected<void, std::string> addTracks() {
        auto video = muxer_.addStream(*contents_.videoParameters, hostTimeBase);
        if (!video) return tl::unexpected(video.error());
        videoStream_ = *video;
        if (contents_.audio.empty()) return {};
        // Without an audio encoder the replay is saved as video only.
        auto aac = openAac();
        if (!aac) return {};
        auto audio = muxer_.addStream(**aac);
        if (!audio) return {};
        // Set only once the stream exists, so a non-null encoder tells writeAll that there is an
        // audio track to fill.
        audioEncoder_ = std::move(*aac);
        audioStream_ = *audio;
        audioFrames_ =
            std::make_unique<ffmpeg::PlanarAudioFrames>(2, sampleRate, audioEncoder_->frame_size);
        return {};
    }

    tl::expected<void, std::string> writeAll() {
        while (frame_ < contents_.video.size() ||
               (audioEncoder_ && block_ < contents_.audio.size())) {
            // The earlier item goes first and video wins a tie. Frames at 10.00 and 10.04 with
            // blocks at 10.00 and 10.02 are written as frame, block, block, frame. When one list
            // runs out, the rest of the other follows.
            const bool videoNext = !audioEncoder_ || block_ >= contents_.audio.size() ||
                                   (frame_ < contents_.video.size() &&
                                    contents_.video[frame_].host <= contents_.audio[block_].host);
            auto written = videoNext ? writeFrame(contents_.video[frame_++])
                                     : writeBlock(contents_.audio[block_++]);
            if (!written) return written;
        }
        // A null frame tells the encoder that the input has ended, so it releases the packets it
        // still holds; without this the end of the sound would be missing.
        if (audioEncoder_) return encode(nullptr);
        return {};
    }

  private:
    tl::expected<void, std::string> writeFrame(const ReplayVideoFrame& frame) {
        // The new reference shares the encoded bytes but has its own timestamps, so the shift
        // below leaves the buffered packet unchanged for later saves.
        if (int rc = av_packet_ref(packet_.get(), frame.packet.get()); rc < 0) {
            return tl::unexpected(ffmpeg::errorText(rc));
        }
        // With a first timestamp of 5,000,000, a packet at 5,033,333 is written at 33,333
        // microseconds.
        packet_->pts -= firstPts_;
        packet_->dts = packet_->pts;  // no frame reordering
        return muxer_.write(*packet_, videoStream_, hostTimeBase);
    }

    tl::expected<void, std::string> writeBlock(const ReplayAudioBlock& block) {
        const PcmBuffer& pcm = *block.pcm;
        // A block that starts before the first frame is skipped whole, even if its end overlaps
        // it, so no audio position is negative. Blocks in another format are skipped too, as
        // nothing here resamples or remixes.
        if (block.host < firstHost_ || pcm.format().sampleRate != sampleRate ||
            pcm.format().channelCount != 2 || !pcm.floatChannel(0)) {
            return {};
        }
        const float* channels[2] = {pcm.floatChannel(0), pcm.floatChannel(1)};
        // The position comes from host time, not from a running sample count, so a missing block
        // appears as a jump instead of pulling later sound forward. A block 0.5 s after the first
        // frame starts at sample 24,000.
        const auto first = std::llround((block.host - firstHost_) * sampleRate);
        if (!audioFrames_->push(channels, static_cast<int>(pcm.frameLength()), first)) return {};
        while (auto frame = audioFrames_->pop()) {
            if (auto encoded = encode(frame.get()); !encoded) return encoded;
        }
        return {};
    }

    tl::expected<void, std::string> encode(const AVFrame* frame) {
        if (int rc = avcodec_send_frame(audioEncoder_.get(), frame); rc < 0) {
            return tl::unexpected("Audio encoder: " + ffmpeg::errorText(rc));
        }
        // One frame may yield no packet or several, so the encoder is emptied after each send.
        while (avcodec_receive_packet(audioEncoder_.get(), packet_.get()) == 0) {
            auto written = muxer_.write(*packet_, audioStream_, audioEncoder_->time_base);
            av_packet_unref(packet_.get());
            if (!written) return written;
        }
        return {};
    }

    ffmpeg::MovieMuxer& muxer_;
    const ReplayContents& contents_;
    std::size_t frame_;
    std::size_t block_ = 0;
    double firstHost_ = 0;
    std::int64_t firstPts_ = 0;
    int videoStream_ = -1;
    int audioStream_ = -1;
    ffmpeg::CodecContextPtr audioEncoder_;
    std::unique_ptr<ffmpeg::PlanarAudioFrames> audioFrames_;
    ffmpeg::PacketPtr packet_;
};

// The prefix goes to the log only; the caller gets the bare reason.
tl::expected<void, std::string> failAndRemove(const std::filesystem::path& url,
                                              const std::string& logPrefix,
                                              const std::string& reason) {
    qCWarning(lcOutputs).noquote() << QString::fromStdString(logPrefix + reason);
    std::error_code error;
    std::filesystem::remove(url, error);
    return tl::unexpected(reason);
}

}  // namespace

tl::expected<void, std::string> writeReplayFile(const std::filesystem::path& url,
                                                const ReplayContents& contents) {
    // A decoder cannot start in the middle of a group, so frames before the first key frame are
    // left out.
    const auto key = std::find_if(contents.video.begin(), contents.video.end(),
                                  [](const ReplayVideoFrame& f) { return f.isKeyFrame; });
    if (key == contents.video.end()) return tl::unexpected(std::string("No key frame"));
    if (!contents.videoParameters) return tl::unexpected(std::string("No video format"));
    if (!isFreeOrReservedFile(url)) {
        return tl::unexpected("A file already exists at " + url.string());
    }

    auto muxer = ffmpeg::MovieMuxer::create(url, {});
    if (!muxer) return failAndRemove(url, "Replay mux failed: ", muxer.error());
    ReplayMux mux(**muxer, contents, static_cast<std::size_t>(key - contents.video.begin()));
    if (auto tracks = mux.addTracks(); !tracks) {
        return failAndRemove(url, "Replay mux failed: ", tracks.error());
    }
    if (auto started = (*muxer)->start(); !started) {
        return failAndRemove(url, "Replay mux: startWriting failed — ", started.error());
    }
    if (auto written = mux.writeAll(); !written) {
        return failAndRemove(url, "Replay mux failed: ", written.error());
    }
    // Finishing is part of the save: a movie that cannot be completed is treated like a failed
    // write.
    if (auto finished = (*muxer)->finish(); !finished) {
        return failAndRemove(url, "Replay mux failed: ", finished.error());
    }
    return {};
}

}  // namespace qm
