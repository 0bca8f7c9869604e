#include "audio/DeviceAudioChannel.h"

#include <cmath>

#include "base/Log.h"

namespace qm {

DeviceAudioChannel::DeviceAudioChannel(const AudioInputSource& source,
                                       std::unique_ptr<AudioCaptureStream> stream,
                                       const HostClock& clock)
    : AudioTrackProcessor(source.uid, source.name, clock), stream_(std::move(stream)) {}

DeviceAudioChannel::~DeviceAudioChannel() { stream_->stop(); }

tl::expected<void, PulseError> DeviceAudioChannel::open() {
    delivering_.store(false);
    auto started = stream_->start(
        CaptureTarget::source(id()),
        [this](double rate, int channels, const void* bytes, std::size_t byteCount, double time) {
            if (!delivering_.load(std::memory_order_acquire)) return;
            ingestCaptured({rate, channels, SampleType::float32, true}, bytes, byteCount, time);
        });
    if (!started) return started;
    // A source with a fixed latency hands over that much at once: the rings must hold it.
    const double rate = AudioFormat::common().sampleRate;
    sizeFeedsForBursts(std::llround(std::ceil(stream_->fragmentSeconds() * rate)));
    delivering_.store(true, std::memory_order_release);
    return {};
}

void DeviceAudioChannel::start() {
    if (stream_->isRunning()) return;
    if (auto started = open(); !started) {
        qCWarning(lcAudio).noquote() << "AudioMixer capture start failed for" << id().c_str() << ":"
                                     << started.error().message().c_str();
    }
}

void DeviceAudioChannel::stop() { stream_->stop(); }

// The returned source has this channel's name: a new stream on it is the new input.
tl::expected<void, PulseError> DeviceAudioChannel::replaceInput(const AudioInputSource&) {
    stream_->stop();
    return open();
}

void DeviceAudioChannel::setCaptureEndedHandler(std::function<void()> handler) {
    stream_->setFailureHandler(std::move(handler));
}

}  // namespace qm
