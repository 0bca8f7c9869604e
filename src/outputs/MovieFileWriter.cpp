/*
 * Encodes pictures and optional sound into a fragmented movie file on background queues. create()
 * opens the encoders and the muxer and returns a writer only once the file has been started.
 * Pictures pass through convertQueue_ and then queue_, while sound goes straight to queue_, where
 * encoding, muxing and closing take place. finishing_ shuts the door to new input, and failed_
 * stops encoding after a write error. Closing follows the pictures' path through both queues, so
 * frames already accepted are written first.
 */
#include "outputs/MovieFileWriter.h"

#include <algorithm>
#include <system_error>

#include "base/Log.h"
#include "platform/codec/EncoderOpening.h"

namespace qm {

namespace {

constexpr std::int64_t audioBitRate = 256'000;

// x265 sizes its own thread pool; it takes the limit among its parameters.
std::vector<std::pair<std::string, std::string>> withThreadLimit(const MovieVideoSettings& video,
                                                                 int threads) {
    auto options = video.options;
    if (video.encoderName != "libx265") return options;
    const std::string pools = "pools=" + std::to_string(threads);
    auto params = std::find_if(options.begin(), options.end(),
                               [](const auto& option) { return option.first == "x265-params"; });
    if (params == options.end()) {
        options.emplace_back("x265-params", pools);
    } else {
        // x265 separates its parameters with colons: "crf=20" with 4 threads becomes
        // "crf=20:pools=4", so the caller's own parameters are kept.
        params->second += ":" + pools;
    }
    return options;
}

tl::expected<ffmpeg::CodecContextPtr, std::string> openVideoEncoder(const MovieVideoSettings& video,
                                                                    int threads) {
    return ffmpeg::openEncoder(
        video.encoderName,
        [&](AVCodecContext& c) {
            c.width = video.width;
            c.height = video.height;
            c.pix_fmt = video.pixelFormat;
            c.time_base = {1, MovieFileWriter::videoTimeScale};
            c.thread_count = threads;
            c.profile = video.profile;
            // Zero or less in these three settings means unset and leaves the encoder's own
            // default.
            if (video.expectedFrameRate > 0) c.framerate = {video.expectedFrameRate, 1};
            if (video.averageBitRate > 0) c.bit_rate = video.averageBitRate;
            if (video.maxKeyFrameInterval > 0) c.gop_size = video.maxKeyFrameInterval;
            c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;  // QuickTime keeps parameter sets up front
        },
        withThreadLimit(video, threads));
}

tl::expected<ffmpeg::CodecContextPtr, std::string> openAacEncoder() {
    return ffmpeg::openEncoder("aac", [](AVCodecContext& c) {
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.sample_rate = MovieFileWriter::audioSampleRate;
        av_channel_layout_default(&c.ch_layout, 2);
        c.bit_rate = audioBitRate;
        // One tick is one sample, so a frame's pts is its first sample's number.
        c.time_base = {1, MovieFileWriter::audioSampleRate};
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    });
}

}  // namespace

tl::expected<std::unique_ptr<MovieFileWriter>, RecorderError> MovieFileWriter::create(
    const std::filesystem::path& path, Settings settings) {
    // A size of 1 would become 0 when the odd pixel is cut below, so it is refused first. 1921
    // passes and becomes 1920.
    if (settings.video.width < 2 || settings.video.height < 2) {
        return tl::unexpected(RecorderError::cannotAddVideoInput());
    }
    // Encoders work on even sizes; a stray odd pixel is cut.
    settings.video.width &= ~1;
    settings.video.height &= ~1;

    // Encoders first: a recording that cannot start leaves nothing on disk.
    auto lease = std::make_unique<CodecThreadPolicy::Lease>();
    auto video = openVideoEncoder(settings.video, lease->threads());
    if (!video) {
        qCWarning(lcOutputs) << "Video encoder:" << video.error().c_str();
        return tl::unexpected(RecorderError::cannotAddVideoInput());
    }
    ffmpeg::CodecContextPtr audio;
    if (settings.audio) {
        // Without an audio encoder the movie is recorded as video only.
        if (auto aac = openAacEncoder()) {
            audio = std::move(*aac);
        } else {
            qCWarning(lcOutputs) << "Audio encoder:" << aac.error().c_str();
        }
    }

    auto muxer = ffmpeg::MovieMuxer::create(path, {.fragmented = true, .fragmentSeconds = 2});
    if (!muxer) return tl::unexpected(RecorderError::cannotCreateWriter(muxer.error()));
    // From here on a file may exist, so the failures below remove it. The error_code overload
    // keeps a failed removal from throwing over the real error.
    auto removeFile = [&path] {
        std::error_code error;
        std::filesystem::remove(path, error);
    };
    auto videoStream = (*muxer)->addStream(**video);
    if (!videoStream) {
        removeFile();
        return tl::unexpected(RecorderError::cannotAddVideoInput());
    }
    // Stays -1 when there is no sound. That index is never used, because without an audio encoder
    // appendAudio returns early and finishFile skips the audio flush.
    int audioStream = -1;
    if (audio) {
        if (auto index = (*muxer)->addStream(*audio)) {
            audioStream = *index;
        } else {
            audio.reset();
        }
    }
    // Comes after both addStream calls, since the header has to describe every stream.
    if (auto started = (*muxer)->start(); !started) {
        removeFile();
        return tl::unexpected(RecorderError::startWritingFailed(started.error()));
    }
    return std::unique_ptr<MovieFileWriter>(
        new MovieFileWriter(std::move(settings), std::move(*muxer), std::move(*video), *videoStream,
                            std::move(audio), audioStream, std::move(lease)));
}

MovieFileWriter::MovieFileWriter(Settings settings, std::unique_ptr<ffmpeg::MovieMuxer> muxer,
                                 ffmpeg::CodecContextPtr videoEncoder, int videoStream,
                                 ffmpeg::CodecContextPtr audioEncoder, int audioStream,
                                 std::unique_ptr<CodecThreadPolicy::Lease> lease)
    : settings_(std::move(settings)),
      lease_(std::move(lease)),
      muxer_(std::move(muxer)),
      videoEncoder_(std::move(videoEncoder)),
      videoStream_(videoStream),
      audioEncoder_(std::move(audioEncoder)),
      audioStream_(audioStream),
      converter_(settings_.video.width, settings_.video.height, settings_.video.pixelFormat,
                 ffmpeg::ScaleMode::letterbox),
      packet_(av_packet_alloc()),
      queue_(settings_.queueLabel),
      convertQueue_(settings_.queueLabel + ".convert") {
    // The AAC encoder takes frames of a fixed size, known once it is open; audioFrames_ cuts the
    // incoming blocks to it.
    if (audioEncoder_) {
        audioFrames_ = std::make_unique<ffmpeg::PlanarAudioFrames>(2, audioSampleRate,
                                                                   audioEncoder_->frame_size);
    }
}

MovieFileWriter::~MovieFileWriter() {
    // A writer dropped without finish still closes a readable file.
    if (!finishing_.exchange(true)) afterQueuedFrames([this] { finishFile(); });
}

// Returns false when the frame was not taken, either because the writer is finishing or because
// too many frames are waiting. The slot is claimed before the test, so two callers cannot both get
// the last one: with a limit of 8, the ninth sees 8 and gives its claim back.
bool MovieFileWriter::appendVideo(PixelBufferRef frame, std::int64_t presentationTime) {
    if (!frame || finishing_.load(std::memory_order_acquire)) return false;
    if (pendingFrames_.fetch_add(1, std::memory_order_acq_rel) >= settings_.maxPendingFrames) {
        pendingFrames_.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    // Converting the next frame overlaps with encoding the last one.
    convertQueue_.async([this, frame = std::move(frame), presentationTime] {
        auto converted = convert(*frame);
        queue_.async([this, converted = std::make_shared<ffmpeg::FramePtr>(std::move(converted)),
                      presentationTime] {
            if (*converted) encodeVideo(std::move(*converted), presentationTime);
            // The slot is freed after encoding, and also when the conversion failed; otherwise
            // failed frames would use up the limit for good.
            pendingFrames_.fetch_sub(1, std::memory_order_acq_rel);
        });
    });
    return true;
}

// Work put straight on queue_ could overtake a frame that is still being converted, and the file
// would close without it.
void MovieFileWriter::afterQueuedFrames(std::function<void()> work) {
    convertQueue_.async([this, work = std::move(work)] { queue_.async(work); });
}

void MovieFileWriter::appendAudio(std::shared_ptr<const PcmBuffer> block,
                                  std::int64_t firstSample) {
    if (!block || !audioEncoder_ || finishing_.load(std::memory_order_acquire)) return;
    queue_.async(
        [this, block = std::move(block), firstSample] { encodeAudio(*block, firstSample); });
}

// Only the first call closes the file and reports the result; a later one gets false. finishing_
// is set before the work is queued, so frames accepted earlier are still written and new ones are
// refused.
void MovieFileWriter::finish(std::function<void(bool)> done) {
    if (finishing_.exchange(true)) {
        queue_.async([done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    afterQueuedFrames([this, done = std::move(done)] {
        const bool written = finishFile();
        if (done) done(written);
        // Set after the callback has returned, so whoever waits for this flag does not let the
        // writer go while the callback runs.
        finished_.store(true, std::memory_order_release);
    });
}

// Runs on convertQueue_. The source may still be drawing into the frame, hence the wait before its
// bytes are read. A null result makes the caller skip this picture, and the recording goes on.
ffmpeg::FramePtr MovieFileWriter::convert(const PixelBuffer& frame) {
    frame.waitUntilReady();
    auto converted =
        converter_.convert(frame.data(), frame.bytesPerRow(), frame.width(), frame.height());
    if (!converted) {
        qCWarning(lcOutputs) << "Frame conversion:" << converted.error().c_str();
        return nullptr;
    }
    return std::move(*converted);
}

void MovieFileWriter::encodeVideo(ffmpeg::FramePtr frame, std::int64_t presentationTime) {
    if (failed_) return;
    // Times must rise strictly; a frame right at a resumed pause could repeat the last one.
    if (presentationTime <= lastVideoTime_) presentationTime = lastVideoTime_ + 1;
    lastVideoTime_ = presentationTime;
    frame->pts = presentationTime;
    send(*videoEncoder_, videoStream_, frame.get());
}

void MovieFileWriter::encodeAudio(const PcmBuffer& block, std::int64_t firstSample) {
    const AudioFormat& format = block.format();
    // Sound is not resampled or remixed: a block with another rate or channel count is dropped.
    if (failed_ || format.sampleRate != audioSampleRate || format.channelCount != 2 ||
        !block.floatChannel(0)) {
        return;
    }
    const float* channels[2] = {block.floatChannel(0), block.floatChannel(1)};
    if (!audioFrames_->push(channels, static_cast<int>(block.frameLength()), firstSample)) return;
    while (auto frame = audioFrames_->pop()) send(*audioEncoder_, audioStream_, frame.get());
}

// A null frame puts the encoder into flushing, and draining then yields the packets it still held
// back. AVERROR_EOF means it was flushed before, which is no reason to stop.
void MovieFileWriter::send(AVCodecContext& encoder, int stream, const AVFrame* frame) {
    if (int rc = avcodec_send_frame(&encoder, frame); rc < 0 && rc != AVERROR_EOF) {
        qCWarning(lcOutputs) << "Encoder:" << ffmpeg::errorText(rc).c_str();
        return;
    }
    drain(encoder, stream);
}

// Both streams share packet_, which works because this runs only on queue_. Each packet is
// unreferenced after a failed write too, and failed_ then ends the loop.
void MovieFileWriter::drain(AVCodecContext& encoder, int stream) {
    while (!failed_ && avcodec_receive_packet(&encoder, packet_.get()) == 0) {
        if (auto written = muxer_->write(*packet_, stream, encoder.time_base); !written) {
            // Usually a full disk: the fragments already written stay readable.
            qCWarning(lcOutputs) << muxer_->path().c_str() << written.error().c_str();
            failed_ = true;
        }
        av_packet_unref(packet_.get());
    }
}

// The encoders are flushed before the muxer finishes, or their last packets would be lost. The
// muxer is finished even after a failed write, but true is returned only if nothing failed along
// the way.
bool MovieFileWriter::finishFile() {
    if (!failed_) {
        send(*videoEncoder_, videoStream_, nullptr);
        if (audioEncoder_) send(*audioEncoder_, audioStream_, nullptr);
    }
    auto finished = muxer_->finish();
    if (!finished) qCWarning(lcOutputs) << muxer_->path().c_str() << finished.error().c_str();
    return finished && !failed_;
}

}  // namespace qm
