#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tl/expected.hpp>
#include <vector>

#include "platform/audio/AudioInputSource.h"
#include "platform/audio/AudioOutputDevice.h"
#include "platform/audio/PlayingStream.h"
#include "platform/audio/PulseError.h"

namespace qm {

// A module loaded into the sound server (a null sink, a remapped source…).
struct SoundServerModule {
    std::uint32_t index = 0;
    std::string name;
    std::string argument;
    bool operator==(const SoundServerModule&) const = default;
};

// Device lists, device events and device set-up of the system's audio.
class AudioDeviceBackend {
  public:
    virtual ~AudioDeviceBackend() = default;
    virtual tl::expected<std::vector<AudioOutputDevice>, PulseError> outputDevices() = 0;
    virtual tl::expected<std::string, PulseError> defaultOutputUid() = 0;
    virtual tl::expected<void, PulseError> setDefaultOutput(const std::string& uid) = 0;
    // The server's default capture source.
    virtual tl::expected<std::string, PulseError> defaultInputUid() = 0;
    // Capture sources only: monitors of output devices are left out.
    virtual tl::expected<std::vector<AudioInputSource>, PulseError> inputSources() = 0;
    virtual tl::expected<std::vector<PlayingStream>, PulseError> playingStreams() = 0;
    virtual tl::expected<std::vector<SoundServerModule>, PulseError> modules() = 0;
    // Returns the new module's index.
    virtual tl::expected<std::uint32_t, PulseError> loadModule(const std::string& name,
                                                               const std::string& argument) = 0;
    virtual tl::expected<void, PulseError> unloadModule(std::uint32_t index) = 0;

    enum class Change { devices, playingStreams };
    using ChangeHandler = std::function<void(Change)>;
    // Handlers run on the backend's own thread whenever a device (or the server) or a playing
    // stream appears, disappears or changes; they hop to their own thread and must not call back
    // into the backend. Returns the token that removes the handler again.
    int addChangeHandler(ChangeHandler handler);
    void removeChangeHandler(int token);

  protected:
    void notifyChange(Change change);

  private:
    std::mutex handlersLock_;
    std::map<int, ChangeHandler> handlers_;  // guarded by handlersLock_
    int nextToken_ = 1;                      // guarded by handlersLock_
};

}  // namespace qm
