#include "audio/SystemAudioChannel.h"

#include <algorithm>

#include "base/Log.h"

namespace qm {

namespace {
constexpr std::size_t blockFrames = 1024;
// A stream that runs ahead of the others keeps at most this much waiting.
constexpr std::size_t maxPendingFrames = 8192;
}  // namespace

SystemAudioChannel::SystemAudioChannel(std::string id, std::string name, SystemAudioFilter filter,
                                       StreamFactory makeStream, const HostClock& clock)
    : AudioTrackProcessor(std::move(id), std::move(name), clock),
      filter_(std::move(filter)),
      makeStream_(std::move(makeStream)) {
    block_.setFrameLength(blockFrames);
}

SystemAudioChannel::~SystemAudioChannel() { stop(); }

void SystemAudioChannel::start() {
    running_ = true;
    refreshStreams(lastPlaying_);
}

void SystemAudioChannel::stop() {
    running_ = false;
    for (auto& [index, stream] : streams_) stream->stop();
    streams_.clear();
    std::lock_guard guard(mixLock_);
    pending_.clear();
}

void SystemAudioChannel::refreshStreams(const std::vector<PlayingStream>& playing) {
    lastPlaying_ = playing;
    if (!running_) return;
    std::map<std::uint32_t, std::unique_ptr<AudioCaptureStream>> kept;
    for (const auto& stream : playing) {
        if (!filter_.includes(stream)) continue;
        if (auto found = streams_.find(stream.index); found != streams_.end()) {
            kept.emplace(stream.index, std::move(found->second));
            streams_.erase(found);
            continue;
        }
        auto capture = makeStream_();
        const std::uint32_t index = stream.index;
        // Monitor streams are asked for in the common format, so they sum without conversion.
        auto started = capture->start(CaptureTarget::playingStream(index),
                                      [this, index](double rate, int channels, const void* bytes,
                                                    std::size_t byteCount, double) {
                                          if (rate != 48000 || channels != 2) return;
                                          mixIn(index, static_cast<const float*>(bytes),
                                                byteCount / (2 * sizeof(float)));
                                      });
        if (!started) {
            qCWarning(lcAudio).noquote()
                << "AudioMixer [" << id().c_str() << "] can't hear"
                << stream.applicationName.c_str() << ":" << started.error().message().c_str();
            continue;
        }
        kept.emplace(index, std::move(capture));
    }
    for (auto& [index, stream] : streams_) stream->stop();  // ended or no longer included
    streams_ = std::move(kept);
    std::lock_guard guard(mixLock_);
    std::erase_if(pending_, [this](const auto& entry) { return !streams_.contains(entry.first); });
}

void SystemAudioChannel::mixIn(std::uint32_t streamIndex, const float* samples,
                               std::size_t frames) {
    std::lock_guard guard(mixLock_);
    auto& queue = pending_[streamIndex];
    queue.insert(queue.end(), samples, samples + 2 * frames);
    if (queue.size() > 2 * maxPendingFrames) {
        queue.erase(queue.begin(), queue.end() - 2 * maxPendingFrames);
    }
    // The stream that delivers sets the pace; the others add what they have.
    while (queue.size() >= 2 * blockFrames) {
        float* left = block_.floatChannel(0);
        float* right = block_.floatChannel(1);
        std::fill_n(left, blockFrames, 0.0f);
        std::fill_n(right, blockFrames, 0.0f);
        for (auto& [index, waiting] : pending_) {
            const std::size_t available = std::min(waiting.size() / 2, blockFrames);
            for (std::size_t i = 0; i < available; ++i) {
                left[i] += waiting[2 * i];
                right[i] += waiting[2 * i + 1];
            }
            waiting.erase(waiting.begin(),
                          waiting.begin() + static_cast<std::ptrdiff_t>(2 * available));
        }
        process(block_);
    }
}

}  // namespace qm
