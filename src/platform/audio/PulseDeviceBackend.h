#pragma once

#include <memory>
#include <mutex>

#include "platform/audio/AudioDeviceBackend.h"
#include "platform/audio/PulseConnection.h"

namespace qm {

// Device lists and events through the sound server's introspection and subscription API.
class PulseDeviceBackend final : public AudioDeviceBackend {
  public:
    explicit PulseDeviceBackend(std::shared_ptr<PulseConnection> connection);
    ~PulseDeviceBackend() override;

    tl::expected<std::vector<AudioOutputDevice>, PulseError> outputDevices() override;
    tl::expected<std::string, PulseError> defaultOutputUid() override;
    tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() override;
    tl::expected<std::vector<PlayingStream>, PulseError> playingStreams() override;
    void setChangeHandler(std::function<void(Change)> handler) override;

  private:
    static void onSubscription(pa_context*, pa_subscription_event_type_t, uint32_t, void* self);

    std::shared_ptr<PulseConnection> connection_;
    std::mutex handlerLock_;
    std::function<void(Change)> handler_;  // guarded by handlerLock_
    bool subscribed_ = false;              // main thread only
};

// Connects to the default sound server, lists its capture sources and disconnects.
tl::expected<std::vector<AudioInputSource>, PulseError> listAudioInputSources(
    const std::string& server = {});

}  // namespace qm
