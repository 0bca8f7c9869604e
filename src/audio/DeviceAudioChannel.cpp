#include "audio/DeviceAudioChannel.h"

#include "base/Log.h"

namespace qm {

DeviceAudioChannel::DeviceAudioChannel(const AudioInputSource& source,
                                       std::unique_ptr<AudioCaptureStream> stream,
                                       const HostClock& clock)
    : AudioTrackProcessor(source.uid, source.name, clock), stream_(std::move(stream)) {}

DeviceAudioChannel::~DeviceAudioChannel() { stream_->stop(); }

void DeviceAudioChannel::start() {
    if (stream_->isRunning()) return;
    auto started = stream_->start(
        CaptureTarget::source(id()),
        [this](double rate, int channels, const void* bytes, std::size_t byteCount, double time) {
            ingestCaptured({rate, channels, SampleType::float32, true}, bytes, byteCount, time);
        });
    if (!started) {
        qCWarning(lcAudio).noquote() << "AudioMixer capture start failed for" << id().c_str() << ":"
                                     << started.error().message().c_str();
    }
}

void DeviceAudioChannel::stop() { stream_->stop(); }

}  // namespace qm
