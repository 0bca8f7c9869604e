#pragma once

#include <QObject>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioMeters.h"
#include "audio/AudioTrackProcessor.h"
#include "audio/ChannelInfo.h"
#include "audio/ChannelRouting.h"
#include "audio/MixClock.h"
#include "audio/MonitorBus.h"
#include "audio/ProgramAudioSinks.h"
#include "audio/ProgramMix.h"
#include "audio/ProgramTap.h"
#include "audio/StoredJsonSetting.h"
#include "audio/SystemAudioFilter.h"
#include "audio/dsp/AudioFilterConfig.h"
#include "base/HostClock.h"
#include "base/Lifetime.h"
#include "base/MainQueue.h"
#include "base/MainQueueTimer.h"
#include "platform/audio/AudioSystem.h"
#include "scene/ProgramAudioMixer.h"

namespace qm {

class Settings;

// Whether a stored "Quillmarrow.channelFilters" document decodes.
bool channelFilterMapDecodes(const Json& j);

// The audio engine: owns every channel and its published row, mixes the program onto the program
// output device and hands every 1024-frame program block to the recorder, NDI, stream and replay
// sinks. While no device plays the program (none chosen, unplugged, or failing) the mix runs on an
// internal clock so the sinks never starve. Routing and display order are kept in `Settings`.
//
// Threads: everything here on the main thread, except the render thread (the playback stream's,
// or the internal clock's) that runs `ProgramMix`, and the tap thread that calls the sinks.
// Device events and capture failures arrive on the sound server's threads and are posted to the
// main queue. The rows are published only on the main thread; no other thread reads them.
class AudioMixerEngine : public QObject, public ProgramAudioMixer {
    Q_OBJECT
  public:
    using ChannelInfo = qm::ChannelInfo;
    using Routing = ChannelRouting;
    using AudioChannelHealth = qm::AudioChannelHealth;
    static constexpr double meterInterval = 1.0 / 15;

    static constexpr const char* sfxID = "__sfx";

    struct Options {
        // False: the tap delivers only when `deliverProgramBlocks` is called (tests).
        bool threadedTap = true;
    };

    AudioMixerEngine(AudioSystem& system, Settings& settings, MainQueue& mainQueue,
                     const HostClock& clock, std::unique_ptr<MixClock> internalClock,
                     Options options);
    AudioMixerEngine(AudioSystem& system, Settings& settings, MainQueue& mainQueue,
                     const HostClock& clock)
        : AudioMixerEngine(system, settings, mainQueue, clock, std::make_unique<SteadyMixClock>(),
                           {}) {}
    ~AudioMixerEngine() override;
    AudioMixerEngine(const AudioMixerEngine&) = delete;
    AudioMixerEngine& operator=(const AudioMixerEngine&) = delete;

    // Published state.
    const std::vector<ChannelInfo>& channels() const { return channels_; }
    const std::set<std::string>& offlineChannels() const { return offlineChannels_; }
    bool micAuthorized() const { return micAuthorized_; }
    const std::vector<std::string>& channelOrder() const { return channelOrder_; }

    // Inputs. Each addition (of an identifier not yet present) restores the channel's saved
    // routing, adds its row and rebuilds the graph.
    void addInput(const AudioInputSource& device);
    void addMissingInputs(const std::vector<std::string>& ids,
                          const std::vector<AudioInputSource>& devices);
    void syncDeviceChannels(const std::vector<AudioInputSource>& devices);
    // Whether the device of an offline channel is among `devices`, so that it can reopen.
    bool hasReturnedDevice(const std::vector<AudioInputSource>& devices) const;
    AudioTrackProcessor& addSourceChannel(const std::string& id, const std::string& name,
                                          const std::string& icon, bool afvDefault,
                                          std::optional<std::string> videoSourceID);
    AudioTrackProcessor& addSystemAudioChannel(const std::string& id, const std::string& name,
                                               SystemAudioFilter filter);
    void removeChannel(const std::string& id);
    void requestMicrophoneAccess();
    AudioTrackProcessor* channel(const std::string& id) const;
    // For producers on other threads, which drop their audio once the channel is removed.
    std::weak_ptr<AudioTrackProcessor> weakChannel(const std::string& id) const;

    // Routing of the rows; an identifier without a row changes nothing.
    std::optional<std::size_t> channelIndex(const std::string& id) const;
    void setLevel(const std::string& id, float level);
    void setAir(bool air, const std::string& id);
    void setCue(bool cue, const std::string& id);
    void setMonitor(bool monitor, const std::string& id);
    void setAfv(bool afv, const std::string& id);
    void renameChannel(const std::string& id, const std::string& name);
    void clearCue();
    void applyAudioFollowsVideo(const std::set<std::string>& programSourceIDs) override;
    void moveChannel(const std::string& id, const std::string& beforeID);
    void saveRouting();
    ChannelRoutingMap loadRouting() const;
    void loadChannelOrder();
    void applyChannelOrder();

    // Monitor buses; the panel's in-place changes save at once.
    const std::vector<MonitorInfo>& monitors() const { return monitors_; }
    MonitorBus* monitorBus(const std::string& id) const;
    std::string addMonitorOutput(const std::string& name);
    void renameMonitorOutput(const std::string& name, const std::string& id);
    void removeMonitorOutput(const std::string& id);
    void reconnectMonitorOutputs();
    void setMonitorGain(const std::string& id, float gain);
    void setMonitorMuted(const std::string& id, bool muted);
    void setMonitorDevice(const std::string& id, std::optional<AudioOutputDevice> device);
    std::string monitorSourceLabel() const;

    // Meters and channel health, refreshed every `meterInterval` (the health every 15th tick).
    const AudioMeters& meters() const { return meters_; }
    const std::vector<AudioChannelHealth>& audioHealth() const { return audioHealth_; }
    void meterTick();
    void updateHealth();

    // Gains and filters: push the channels' gains and filter lists into their processors.
    bool anyCued() const;
    void applyAllGains();
    void applyFilters(const std::string& id);

    // Filter lists, kept per channel id (a list outlives its channel).
    const std::map<std::string, std::vector<AudioFilterConfig>>& channelFilters() const {
        return channelFilters_;
    }
    void addFilter(AudioFilterKind kind, const std::string& id);
    void removeFilter(const Uuid& filterID, const std::string& id);
    void setFilterEnabled(bool enabled, const Uuid& filterID, const std::string& id);
    // The filter editor's change of one parameter, in place.
    void setFilterParam(const std::string& param, double value, const Uuid& filterID,
                        const std::string& id);
    void saveFilters();
    // Puts every change saved so far on disk now, as a continuous control's release does.
    void flushPendingSaves();

    // Channels recorded as isolated tracks, and the taps that hand them to the recorder.
    using RecordCallback =
        std::function<void(const std::string& id, const PcmBuffer& block, double time)>;
    bool recordAllAudio() const { return recordAllAudio_; }
    const std::set<std::string>& recordAudioIDs() const { return recordAudioIDs_; }
    void setRecordAllAudio(bool all);
    void setRecordAudioIDs(std::set<std::string> ids);
    void toggleRecordAudio(const std::string& id);
    std::vector<std::pair<std::string, std::string>> recordChannelList() const;
    void setRecordTaps(const std::vector<std::string>& ids, RecordCallback callback);
    void clearRecordTaps();

    // Sound effects on the clip channel "__sfx": the whole file is decoded on the main thread;
    // a new sound cuts the one playing. A file that cannot be read plays nothing.
    void playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                         double fadeOut);
    void stopSoundEffect();
    bool sfxPlaying() const { return sfxPlaying_; }

    // Program sinks (any thread).
    ProgramAudioSinks& sinks() { return sinks_; }
    // Tests without a tap thread: delivers every complete program block now.
    int deliverProgramBlocks() { return tap_.deliverPending(); }

    // Master.
    float programMasterGain() const { return programMasterGain_; }
    void setProgramMasterGain(float gain);
    bool programMuted() const override { return programMuted_; }
    void setProgramMuted(bool muted) override;
    void applyMaster() override;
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
    // Configuration changes before this media-clock time schedule no rebuild.
    double suppressConfigChangesUntil() const { return suppressConfigChangesUntil_; }
    void setSuppressConfigChangesUntil(double time) { suppressConfigChangesUntil_ = time; }
    bool isPlayingOnDevice() const { return playingOnDevice_; }
    // False while the sound server does not answer; it is looked for again every second.
    bool soundServerReachable() const { return !serverLost_; }
    // Why the server did not answer, while it does not.
    const std::string& soundServerError() const { return serverError_; }
    bool isRunningOnInternalClock() const { return internalClock_->isRunning(); }
    int rebuildCount() const { return rebuildCount_; }
    bool rebuildPending() const { return rebuildPending_; }

  signals:
    void channelsChanged();
    void offlineChannelsChanged();
    void micAuthorizedChanged();
    void monitorsChanged();
    void metersChanged();
    void channelFiltersChanged();
    void recordSelectionChanged();
    void audioHealthChanged();
    void sfxPlayingChanged();
    void soundServerReachableChanged();
    // The master gain, the program mute, the program output or its offline flag changed.
    void programChanged();

  private:
    // What a new channel's row starts from when no routing is saved for it.
    struct RowDefaults {
        std::string name;
        std::string icon;
        bool air = true;
        bool afv = false;
    };
    // The common tail of every creation: routing, row, order, filters, rebuild, gains.
    void registerChannel(std::shared_ptr<AudioTrackProcessor> processor, RowDefaults defaults,
                         bool start);
    void addSfxChannel();
    // Sets one flag on the row and its processor; false when there is no row.
    bool setFlag(const std::string& id, bool ChannelInfo::*row, bool AudioTrackProcessor::*field,
                 bool value);
    void storeChannelOrder();
    void watchCapture(AudioTrackProcessor& channel);
    void onCaptureEnded(const std::string& id);

    void updateSoundEffectMeter();
    void setSfxPlaying(bool playing);
    void loadFilters();
    AudioFilterConfig* findFilter(const Uuid& filterID, const std::string& id);
    // After any change of a channel's list: apply, save, publish.
    void filterEdited(const std::string& id);
    void loadRecordSelection();
    void saveRecordSelection();
    void loadMonitorOutputs();
    void publishMonitors();
    void saveMonitorOutputs();
    void startMonitorBus(MonitorBus& bus);
    MonitorInfo monitorInfo(const MonitorBus& bus) const;

    // A device event: rebuilds only when a bound device went, came back or changed its rate.
    // While the sound server is unreachable it looks again every second.
    void checkWatchedDevices();
    // Follows the server's reachability from the result of a device query.
    void followServer(const tl::expected<std::vector<AudioOutputDevice>, PulseError>& present);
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
    void refreshSystemChannels();
    void onPlaybackFailed();
    // Posts `work` to the main queue, dropped if the engine is gone by then.
    void postGuarded(std::function<void()> work, double delay = 0);

    AudioSystem& system_;
    Settings& settings_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    StoredJsonSetting storedRouting_;
    StoredJsonSetting storedMonitors_;
    StoredJsonSetting storedFilters_;
    ProgramAudioSinks sinks_;
    ProgramTap tap_;
    ProgramMix mix_;
    std::unique_ptr<MixClock> internalClock_;
    std::unique_ptr<AudioPlaybackStream> playback_;
    std::map<std::string, std::shared_ptr<AudioTrackProcessor>> processors_;
    std::vector<ChannelInfo> channels_;
    std::vector<std::unique_ptr<MonitorBus>> monitorBuses_;
    std::vector<MonitorInfo> monitors_;
    AudioMeters meters_;
    std::vector<AudioChannelHealth> audioHealth_;
    long long healthTick_ = 0;
    std::vector<std::string> channelOrder_;
    std::set<std::string> offlineChannels_;
    bool micAuthorized_ = true;  // the sound server asks no permission
    // Removed since the last routing save: their stored routing goes with the next one.
    std::set<std::string> removedSinceSave_;
    std::map<std::string, std::vector<AudioFilterConfig>> channelFilters_;
    bool recordAllAudio_ = false;
    std::set<std::string> recordAudioIDs_;
    std::shared_ptr<const PcmBuffer> sfxBuffer_;  // the sound now playing, for its meter
    double sfxStartTime_ = 0;
    bool sfxPlaying_ = false;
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
    std::string serverError_;
    bool recheckPending_ = false;
    std::set<std::uint32_t> pinAttempted_;
    int deviceHandler_ = 0;
    Lifetime lifetime_;
    MainQueueTimer meterTimer_{mainQueue_, clock_};
};

}  // namespace qm
