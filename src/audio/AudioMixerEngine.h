#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioTrackProcessor.h"
#include "audio/MixClock.h"
#include "audio/ProgramAudioSinks.h"
#include "audio/ProgramMix.h"
#include "audio/ProgramTap.h"
#include "audio/SystemAudioFilter.h"
#include "audio/dsp/AudioFilterConfig.h"
#include "base/HostClock.h"
#include "base/MainQueue.h"
#include "platform/audio/AudioSystem.h"

namespace qm {

// The audio engine: owns every channel, mixes the program onto the program output device and
// hands every 1024-frame program block to the recorder, NDI, stream and replay sinks. While no
// device plays the program (none chosen, unplugged, or failing) the mix runs on an internal
// clock so the sinks never starve.
//
// Threads: everything here on the main thread, except the render thread (the playback stream's,
// or the internal clock's) that runs `ProgramMix`, and the tap thread that calls the sinks.
// Device events arrive on the sound server's thread and are posted to the main queue.
class AudioMixerEngine {
  public:
    struct Options {
        // False: the tap delivers only when `deliverProgramBlocks` is called (tests).
        bool threadedTap = true;
    };

    AudioMixerEngine(AudioSystem& system, MainQueue& mainQueue, const HostClock& clock,
                     std::unique_ptr<MixClock> internalClock, Options options);
    AudioMixerEngine(AudioSystem& system, MainQueue& mainQueue, const HostClock& clock)
        : AudioMixerEngine(system, mainQueue, clock, std::make_unique<SteadyMixClock>(), {}) {}
    ~AudioMixerEngine();
    AudioMixerEngine(const AudioMixerEngine&) = delete;
    AudioMixerEngine& operator=(const AudioMixerEngine&) = delete;

    // Channels. Each addition or removal rebuilds the program graph.
    AudioTrackProcessor& addPushedChannel(const std::string& id, const std::string& name);
    AudioTrackProcessor& addDeviceChannel(const AudioInputSource& source);
    AudioTrackProcessor& addSystemAudioChannel(const std::string& id, const std::string& name,
                                               SystemAudioFilter filter);
    void removeChannel(const std::string& id);
    AudioTrackProcessor* channel(const std::string& id) const;
    std::vector<std::string> channelIds() const;

    // Routing and filters: push the channels' gains and filter lists into their processors.
    bool anyCued() const;
    void applyAllGains();
    void setChannelFilters(const std::string& id, std::vector<AudioFilterConfig> filters);
    void applyFilters(const std::string& id);

    // Program sinks (any thread).
    ProgramAudioSinks& sinks() { return sinks_; }
    // Tests without a tap thread: delivers every complete program block now.
    int deliverProgramBlocks() { return tap_.deliverPending(); }

    // Master.
    float programMasterGain() const { return programMasterGain_; }
    void setProgramMasterGain(float gain);
    bool programMuted() const { return programMuted_; }
    void setProgramMuted(bool muted);
    std::function<void()> onMasterChanged;

    // Output devices.
    std::vector<AudioOutputDevice> scanOutputDevices();
    std::optional<AudioOutputDevice> deviceWithUID(const std::string& uid);
    const std::optional<AudioOutputDevice>& programOutput() const { return programOutput_; }
    bool programOutputOffline() const { return programOutputOffline_; }
    void setProgramOutput(std::optional<AudioOutputDevice> device);
    void refreshOutputDevices();
    void rebuildAll();
    void scheduleRebuild();
    void handleConfigurationChange();
    bool isPlayingOnDevice() const { return playingOnDevice_; }
    bool isRunningOnInternalClock() const { return internalClock_->isRunning(); }
    int rebuildCount() const { return rebuildCount_; }

  private:
    // A device event: rebuilds only when a bound device went, came back or changed its rate.
    // While the sound server is unreachable it looks again every second.
    void checkWatchedDevices();
    struct WatchedDevice {
        std::string uid;
        std::optional<std::uint32_t> id;  // none: absent
        std::uint32_t sampleRate = 0;
        bool operator==(const WatchedDevice&) const = default;
    };
    std::vector<WatchedDevice> watchedDevices(const std::vector<AudioOutputDevice>& present) const;
    void startProgramEngine();
    void stopRendering();
    void startInternalClock();
    void bindOutputDevice(const AudioOutputDevice& device);
    void applyMaster();
    void refreshSystemChannels();
    void onPlaybackFailed();
    AudioTrackProcessor& insert(std::shared_ptr<AudioTrackProcessor> processor);
    // Posts `work` to the main queue, dropped if the engine is gone by then.
    void postGuarded(std::function<void()> work, double delay = 0);

    AudioSystem& system_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    ProgramAudioSinks sinks_;
    ProgramTap tap_;
    ProgramMix mix_;
    std::unique_ptr<MixClock> internalClock_;
    std::unique_ptr<AudioPlaybackStream> playback_;
    std::map<std::string, std::shared_ptr<AudioTrackProcessor>> processors_;
    std::vector<std::string> order_;
    std::map<std::string, std::vector<AudioFilterConfig>> channelFilters_;
    float programMasterGain_ = 1.0f;
    bool programMuted_ = false;
    std::optional<AudioOutputDevice> programOutput_;
    bool programOutputOffline_ = false;
    std::optional<std::string> programSavedUID_;
    bool playingOnDevice_ = false;
    bool rebuildPending_ = false;
    double suppressConfigChangesUntil_ = 0;
    int rebuildCount_ = 0;
    std::vector<WatchedDevice> watched_;
    bool serverLost_ = false;
    bool recheckPending_ = false;
    std::set<std::uint32_t> pinAttempted_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm
