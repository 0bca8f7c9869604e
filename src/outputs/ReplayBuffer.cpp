#include "outputs/ReplayBuffer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "base/Log.h"
#include "outputs/FramePacing.h"
#include "outputs/ReplayFileWriter.h"
#include "platform/codec/CodecThreadPolicy.h"
#include "platform/codec/EncoderOpening.h"

namespace qm {

struct ReplayBuffer::Session {
    std::unique_ptr<CodecThreadPolicy::Lease> lease;  // counts the encoder as running
    ffmpeg::CodecContextPtr encoder;
    ffmpeg::PacketPtr packet{av_packet_alloc()};
    int width;
    int height;
};

namespace {

constexpr AVRational hostTimeBase{1, 1'000'000};

tl::expected<ffmpeg::CodecContextPtr, std::string> openH264(int width, int height, int threads) {
    const auto configure = [&](AVCodecContext& c) {
        c.width = width;
        c.height = height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.time_base = hostTimeBase;
        c.framerate = {30, 1};
        c.bit_rate = ReplayBuffer::bitRate;
        c.gop_size = ReplayBuffer::keyFrameIntervalFrames;
        c.max_b_frames = 0;
        c.profile = FF_PROFILE_H264_HIGH;
        c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // In slices: frame threads would hold frames back.
        c.thread_count = threads;
        c.thread_type = FF_THREAD_SLICE;
    };
    // Real time: every frame comes out as soon as it goes in.
    return ffmpeg::openEncoder("libx264", configure,
                               {{"preset", "ultrafast"}, {"tune", "zerolatency"}});
}

std::shared_ptr<const AVCodecParameters> parametersOf(const AVCodecContext& encoder) {
    std::shared_ptr<AVCodecParameters> parameters(
        avcodec_parameters_alloc(), [](AVCodecParameters* p) { avcodec_parameters_free(&p); });
    if (!parameters || avcodec_parameters_from_context(parameters.get(), &encoder) < 0) {
        return nullptr;
    }
    return parameters;
}

}  // namespace

ReplayBuffer::ReplayBuffer(MainQueue& mainQueue, int maxPendingFrames)
    : mainQueue_(mainQueue), maxPendingFrames_(maxPendingFrames) {}

ReplayBuffer::~ReplayBuffer() = default;

void ReplayBuffer::configure(bool enabled, double duration, int width, int height) {
    {
        std::lock_guard guard(lock_);
        enabled_ = enabled;
        duration_ = duration;
        requestedWidth_ = width;
        requestedHeight_ = height;
    }
    encodeQueue_.async([this, enabled, width, height] {
        // Switched off and on again before this runs, the buffer must still be emptied.
        if (!enabled) reset();
        sessionStep(width, height);
    });
}

void ReplayBuffer::sessionStep(int width, int height) {
    bool enabled;
    bool sameSize;
    {
        std::lock_guard guard(lock_);
        enabled = enabled_;
        sameSize = session_ && width_ == width && height_ == height;
    }
    if (!enabled) {
        reset();
        return;
    }
    if (sameSize) return;
    reset();
    if (width < 2 || height < 2) return;
    auto lease = std::make_unique<CodecThreadPolicy::Lease>();
    auto encoder = openH264(width & ~1, height & ~1, lease->threads());
    if (!encoder) {
        // Enabled without a session: nothing is buffered and saves yield nothing.
        qCWarning(lcOutputs) << "Replay encoder:" << encoder.error().c_str();
        return;
    }
    auto parameters = parametersOf(**encoder);
    session_ =
        std::make_unique<Session>(Session{std::move(lease), std::move(*encoder),
                                          ffmpeg::PacketPtr(av_packet_alloc()), width, height});
    std::lock_guard guard(lock_);
    width_ = width;
    height_ = height;
    parameters_ = std::move(parameters);
}

void ReplayBuffer::reset() {
    std::unique_ptr<Session> old = std::move(session_);
    std::lock_guard guard(lock_);
    video_.clear();
    audio_.clear();
    width_ = height_ = 0;
    parameters_.reset();
    lastVideoTime_ = -1;
    firstVideoTime_ = -1;
}

void ReplayBuffer::appendVideo(const PixelBufferRef& frame, double hostTime) {
    if (!frame) return;
    bool resize = false;
    {
        std::lock_guard guard(lock_);
        if (!enabled_ || width_ == 0) return;
        if (frame->width() != width_ || frame->height() != height_) {
            // The canvas changed size: the buffered replay no longer matches; start anew at the
            // new size (once per new size).
            resize = frame->width() != requestedWidth_ || frame->height() != requestedHeight_;
            requestedWidth_ = frame->width();
            requestedHeight_ = frame->height();
        } else {
            if (lastVideoTime_ >= 0 && isTooSoon(hostTime - lastVideoTime_, minFrameInterval)) {
                return;
            }
            if (pendingFrames_.load(std::memory_order_acquire) >= maxPendingFrames_) return;
            lastVideoTime_ = hostTime;
            if (firstVideoTime_ < 0) firstVideoTime_ = hostTime;
            pendingFrames_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    if (resize) {
        encodeQueue_.async([this, w = frame->width(), h = frame->height()] { sessionStep(w, h); });
        return;
    }
    // Converting the next frame overlaps with encoding the last one.
    convertQueue_.async([this, frame, hostTime] {
        auto converted = std::make_shared<ffmpeg::FramePtr>(convert(frame));
        encodeQueue_.async(
            [this, converted, width = frame->width(), height = frame->height(), hostTime] {
                if (*converted) encode(std::move(*converted), width, height, hostTime);
                pendingFrames_.fetch_sub(1, std::memory_order_acq_rel);
            });
    });
}

ffmpeg::FramePtr ReplayBuffer::convert(const PixelBufferRef& frame) {
    const int width = frame->width() & ~1;
    const int height = frame->height() & ~1;
    if (width < 2 || height < 2) return nullptr;
    if (!converter_ || converter_->outputWidth() != width || converter_->outputHeight() != height) {
        converter_ = std::make_unique<ffmpeg::BgraFrameConverter>(width, height, AV_PIX_FMT_YUV420P,
                                                                  ffmpeg::ScaleMode::letterbox);
        lastSource_.reset();
        lastConverted_.reset();
    }
    // The very buffer converted last (an unchanged program, the black frame of an empty one):
    // while it is held here no pool can reuse it, so its picture is the one converted. The
    // encoder gets a new reference to the same planes.
    if (frame == lastSource_ && lastConverted_)
        return ffmpeg::FramePtr(av_frame_clone(lastConverted_.get()));
    frame->waitUntilReady();
    auto converted =
        converter_->convert(frame->data(), frame->bytesPerRow(), frame->width(), frame->height());
    if (!converted) return nullptr;
    lastSource_ = frame;
    lastConverted_.reset(av_frame_clone(converted->get()));
    return std::move(*converted);
}

void ReplayBuffer::encode(ffmpeg::FramePtr frame, int width, int height, double hostTime) {
    // A frame converted before the session changed size is dropped.
    if (!session_ || width != session_->width || height != session_->height) return;
    frame->pts = std::llround(hostTime * 1e6);
    if (avcodec_send_frame(session_->encoder.get(), frame.get()) < 0) return;
    AVPacket* packet = session_->packet.get();
    while (avcodec_receive_packet(session_->encoder.get(), packet) == 0) {
        std::shared_ptr<AVPacket> stored(av_packet_alloc(),
                                         [](AVPacket* p) { av_packet_free(&p); });
        if (stored) av_packet_move_ref(stored.get(), packet);
        av_packet_unref(packet);
        if (!stored) continue;
        const bool key = (stored->flags & AV_PKT_FLAG_KEY) != 0;
        store({stored, static_cast<double>(stored->pts) / 1e6, key});
    }
}

void ReplayBuffer::store(ReplayVideoFrame frame) {
    std::lock_guard guard(lock_);
    const double cutOff = frame.host - duration_;
    video_.push_back(std::move(frame));
    // The newest key frame at or before the cut-off becomes the oldest frame kept.
    for (auto it = video_.rbegin(); it != video_.rend(); ++it) {
        if (it->host <= cutOff && it->isKeyFrame) {
            video_.erase(video_.begin(), std::prev(it.base()));
            break;
        }
    }
    // Frames are stored after the encoder's delay, so audio is trimmed again here.
    if (!audio_.empty()) trimAudio(audio_.back().host);
}

void ReplayBuffer::appendAudio(const PcmBuffer& block, double hostTime) {
    {
        std::lock_guard guard(lock_);
        if (!enabled_) return;
    }
    auto copy = std::make_shared<const PcmBuffer>(block);
    std::lock_guard guard(lock_);
    if (!enabled_) return;
    audio_.push_back({std::move(copy), hostTime});
    trimAudio(hostTime);
}

void ReplayBuffer::trimAudio(double newest) {
    // Kept 1 s longer than the replay length, and never less than the video: the oldest frame
    // kept may lie up to a key-frame interval further back, and a replay must not start silent.
    double keepFrom = newest - duration_ - 1.0;
    // Frames still in the encoder count too: before the first one is stored, the oldest video
    // is the first frame taken.
    const double oldestVideo = video_.empty() ? firstVideoTime_ : video_.front().host;
    if (oldestVideo >= 0) keepFrom = std::min(keepFrom, oldestVideo);
    while (!audio_.empty()) {
        const ReplayAudioBlock& oldest = audio_.front();
        const double end =
            oldest.host + oldest.pcm->frameLength() / oldest.pcm->format().sampleRate;
        if (end > keepFrom) break;
        audio_.pop_front();
    }
}

void ReplayBuffer::save(const PartialFile& file, SaveCompletion completion) {
    ReplayContents contents;
    bool refused = !isFreeOrReservedFile(file.destination);
    {
        std::lock_guard guard(lock_);
        refused = refused || !enabled_ || saving_ || video_.empty();
        if (!refused) {
            saving_ = true;
            contents = {parameters_, video_, audio_};
        }
    }
    if (refused) {
        std::error_code ignored;
        std::filesystem::remove(file.partial, ignored);
        mainQueue_.post([completion = std::move(completion)] {
            if (completion) completion(std::nullopt);
        });
        return;
    }
    saveQueue_.async(
        [this, file, contents = std::move(contents), completion = std::move(completion)]() mutable {
            std::optional<std::filesystem::path> saved;
            if (writeReplayFile(file.partial, contents)) {
                if (auto published = publishPartialFile(file)) {
                    saved = *published;
                } else {
                    qCWarning(lcOutputs).noquote() << QString::fromStdString(published.error());
                }
            }
            std::error_code ignored;
            if (!saved) std::filesystem::remove(file.partial, ignored);
            {
                std::lock_guard guard(lock_);
                saving_ = false;
            }
            mainQueue_.post([completion = std::move(completion), saved] {
                if (completion) completion(saved);
            });
        });
}

ReplayContents ReplayBuffer::contents() const {
    std::lock_guard guard(lock_);
    return {parameters_, video_, audio_};
}

bool ReplayBuffer::isSaving() const {
    std::lock_guard guard(lock_);
    return saving_;
}

void ReplayBuffer::waitUntilEncoded() {
    convertQueue_.sync([] {});  // conversions done hand on to encodeQueue_ before this returns
    encodeQueue_.sync([] {});
}

void ReplayBuffer::waitUntilSaved() {
    saveQueue_.sync([] {});
}

}  // namespace qm
