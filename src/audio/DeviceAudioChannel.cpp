#include "audio/DeviceAudioChannel.h"

#include "base/Log.h"

namespace qm {

DeviceAudioChannel::DeviceAudioChannel(const AudioInputSource& source,
                                       std::unique_ptr<AudioCaptureStream> stream,
                                       const HostClock& clock)
    : AudioTrackProcessor(source.uid, source.name, clock), stream_(std::move(stream)) {}

DeviceAudioChannel::~DeviceAudioChannel() { stream_->stop(); }

tl::expected<void, PulseError> DeviceAudioChannel::open() {
    return stream_->start(
        CaptureTarget::source(id()),
        [this](double rate, int channels, const void* bytes, std::size_t byteCount, double time) {
            ingestCaptured({rate, channels, SampleType::float32, true}, bytes, byteCount, time);
        });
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
