/*
 * Keeps a set of running captures in step with the list of playing streams. Each capture's
 * callback writes to its own ring, the mix sums the rings, and finished blocks go to `process`.
 * Starting, stopping and refreshing while running all end in `replaceStreams`, which stops the
 * captures left over and gives the mix its new rings.
 */
#include "audio/SystemAudioChannel.h"

#include "base/Log.h"

namespace qm {

SystemAudioChannel::SystemAudioChannel(std::string id, std::string name, SystemAudioFilter filter,
                                       StreamFactory makeStream, const HostClock& clock)
    : AudioTrackProcessor(std::move(id), std::move(name), clock),
      filter_(std::move(filter)),
      makeStream_(std::move(makeStream)),
      mix_([this](PcmBuffer& block) { process(block); }) {}

// The capture callbacks use `mix_`, which as the last member is destroyed first, so the captures
// are stopped before that.
SystemAudioChannel::~SystemAudioChannel() { stop(); }

void SystemAudioChannel::start() {
    running_ = true;
    refreshStreams(lastPlaying_);
}

void SystemAudioChannel::stop() {
    running_ = false;
    replaceStreams({});
}

void SystemAudioChannel::refreshStreams(const std::vector<PlayingStream>& playing) {
    // Stored even while stopped, so that `start` can open the latest list. `start` passes
    // `lastPlaying_` itself; assigning a vector to itself leaves it unchanged.
    lastPlaying_ = playing;
    if (!running_) return;
    std::map<std::uint32_t, Monitored> kept;
    for (const auto& stream : playing) {
        if (!filter_.includes(stream)) continue;
        if (auto found = streams_.find(stream.index);
            found != streams_.end() && found->second.capture->isRunning()) {
            // Moving the entry out of `streams_` spares it: whatever remains there is stopped by
            // `replaceStreams`.
            kept.emplace(stream.index, std::move(found->second));
            streams_.erase(found);
            continue;
        }
        // A failed stream's ring starts afresh.
        Monitored monitored{makeStream_(), PlayingStreamMix::makeStream()};
        // Monitor streams are asked for in the common format, so they sum without conversion.
        auto started = monitored.capture->start(
            CaptureTarget::playingStream(stream.index),
            [this, ring = monitored.ring](double rate, int channels, const void* bytes,
                                          std::size_t byteCount, double) {
                // The bytes are read as pairs of floats, 8 bytes a frame, so 8192 bytes make 1024
                // frames; deliveries of another rate or channel count are dropped. The callback
                // shares ownership of its ring, and frames arriving before the ring is listed wait
                // in it.
                if (rate != 48000 || channels != 2) return;
                mix_.write(*ring, static_cast<const float*>(bytes),
                           byteCount / (2 * sizeof(float)));
            });
        if (!started) {
            qCWarning(lcAudio).noquote()
                << "AudioMixer [" << id().c_str() << "] can't hear"
                << stream.applicationName.c_str() << ":" << started.error().message().c_str();
            // Not kept, so the next refresh that still lists this stream tries again.
            continue;
        }
        kept.emplace(stream.index, std::move(monitored));
    }
    replaceStreams(std::move(kept));
}

void SystemAudioChannel::replaceStreams(std::map<std::uint32_t, Monitored> kept) {
    // Runs before the assignment below, which destroys these captures.
    for (auto& [index, monitored] : streams_)
        monitored.capture->stop();  // ended, failed or left out
    streams_ = std::move(kept);
    PlayingStreamMix::Streams rings;
    for (const auto& [index, monitored] : streams_) rings.push_back(monitored.ring);
    mix_.setStreams(std::move(rings));
}

}  // namespace qm
