#include "audio/SystemAudioChannel.h"

#include <algorithm>

#include "base/Log.h"

namespace qm {

SystemAudioChannel::SystemAudioChannel(std::string id, std::string name, SystemAudioFilter filter,
                                       StreamFactory makeStream, const HostClock& clock)
    : AudioTrackProcessor(std::move(id), std::move(name), clock),
      filter_(std::move(filter)),
      makeStream_(std::move(makeStream)) {}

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
    mix_.clear();
}

void SystemAudioChannel::refreshStreams(const std::vector<PlayingStream>& playing) {
    lastPlaying_ = playing;
    if (!running_) return;
    std::map<std::uint32_t, std::unique_ptr<AudioCaptureStream>> kept;
    for (const auto& stream : playing) {
        if (!filter_.includes(stream)) continue;
        if (auto found = streams_.find(stream.index);
            found != streams_.end() && found->second->isRunning()) {
            kept.emplace(stream.index, std::move(found->second));
            streams_.erase(found);
            continue;
        }
        auto capture = makeStream_();
        const std::uint32_t index = stream.index;
        {
            std::lock_guard guard(mixLock_);
            mix_.removeStream(index);  // a failed stream's queue starts afresh
            mix_.addStream(index);
        }
        // Monitor streams are asked for in the common format, so they sum without conversion.
        auto started = capture->start(CaptureTarget::playingStream(index),
                                      [this, index](double rate, int channels, const void* bytes,
                                                    std::size_t byteCount, double) {
                                          if (rate != 48000 || channels != 2) return;
                                          std::lock_guard guard(mixLock_);
                                          mix_.write(index, static_cast<const float*>(bytes),
                                                     byteCount / (2 * sizeof(float)),
                                                     [this](PcmBuffer& block) { process(block); });
                                      });
        if (!started) {
            {
                std::lock_guard guard(mixLock_);
                mix_.removeStream(index);
            }
            qCWarning(lcAudio).noquote()
                << "AudioMixer [" << id().c_str() << "] can't hear"
                << stream.applicationName.c_str() << ":" << started.error().message().c_str();
            continue;
        }
        kept.emplace(index, std::move(capture));
    }
    for (auto& [index, stream] : streams_) stream->stop();  // ended, failed or left out
    std::lock_guard guard(mixLock_);
    for (auto& [index, stream] : streams_) {
        if (!kept.contains(index)) mix_.removeStream(index);
    }
    streams_ = std::move(kept);
}

}  // namespace qm
