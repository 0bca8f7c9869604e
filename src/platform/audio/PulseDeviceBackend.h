#pragma once

#include <memory>

#include "platform/audio/AudioDeviceBackend.h"
#include "platform/audio/PulseConnection.h"

namespace qm {

// Device lists and events through the sound server's introspection and subscription API. When
// the server goes away the backend reports a device change, and the next query connects again
// (and subscribes again) once the server is back, reporting a device change once more.
//
// Threads: queries on one thread (the main thread); events on the connection's loop thread, and
// the report of a new connection on the querying thread.
class PulseDeviceBackend final : public AudioDeviceBackend {
  public:
    explicit PulseDeviceBackend(std::unique_ptr<PulseConnection> connection);
    // Not connected yet: the first query tries (`server` empty: the default server).
    explicit PulseDeviceBackend(std::string server);
    ~PulseDeviceBackend() override;

    tl::expected<std::vector<AudioOutputDevice>, PulseError> outputDevices() override;
    tl::expected<std::string, PulseError> defaultOutputUid() override;
    tl::expected<std::string, PulseError> defaultInputUid() override;
    tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() override;
    tl::expected<std::vector<PlayingStream>, PulseError> playingStreams() override;
    tl::expected<void, PulseError> setDefaultOutput(const std::string& uid) override;
    tl::expected<std::vector<SoundServerModule>, PulseError> modules() override;
    tl::expected<std::uint32_t, PulseError> loadModule(const std::string& name,
                                                       const std::string& argument) override;
    tl::expected<void, PulseError> unloadModule(std::uint32_t index) override;

  private:
    struct DefaultDevices {
        std::string sink;
        std::string source;
    };
    tl::expected<DefaultDevices, PulseError> defaultDevices();
    // The live connection, made again when the server was lost; an error while it is away.
    tl::expected<const PulseConnection*, PulseError> connection();
    // With the loop locked: follows the context's state and subscribes to device events.
    void watch();
    static void onSubscription(pa_context*, pa_subscription_event_type_t, uint32_t, void* self);
    static void onContextState(pa_context* context, void* self);

    std::unique_ptr<PulseConnection> connection_;
    std::string server_;
};

// Connects to the default sound server, lists its capture sources and disconnects.
tl::expected<std::vector<AudioInputSource>, PulseError> listAudioInputSources(
    const std::string& server = {});

}  // namespace qm
