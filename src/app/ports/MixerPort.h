#pragma once

#include <QMetaObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scene/ProgramAudioMixer.h"

namespace qm {

class AudioMixerEngine;

// What the model needs of the audio mixer beyond the engine's own calls: the channel rows, the
// program output as a published value, sound-effect playback and monitor buses. Main thread only.
// Each `on…Changed` callback runs after its value changed.
class MixerPort : public ProgramAudioMixer {
  public:
    // The ids of the channels the operator added (and may remove), in channel order.
    virtual std::vector<std::string> removableChannelIDs() const = 0;
    virtual std::optional<std::string> programOutputUID() const = 0;
    virtual bool sfxPlaying() const = 0;
    virtual void playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                                 double fadeOut) = 0;
    // Silences the sound-effect channel: its player, buffer and meter; `sfxPlaying` false.
    virtual void stopSoundEffect() = 0;
    // Whether any monitor bus plays on an output device.
    virtual bool anyMonitorOutput() const = 0;

    std::function<void()> onChannelsChanged;
    std::function<void()> onProgramOutputChanged;
    std::function<void(bool playing)> onSfxPlayingChanged;
};

// The mixer port over the audio engine.
class EngineMixerPort final : public MixerPort {
  public:
    explicit EngineMixerPort(AudioMixerEngine& engine);
    ~EngineMixerPort() override;

    void applyAudioFollowsVideo(const std::set<std::string>& programSourceIDs) override;
    bool programMuted() const override;
    void setProgramMuted(bool muted) override;
    void applyMaster() override;

    std::vector<std::string> removableChannelIDs() const override;
    std::optional<std::string> programOutputUID() const override;
    bool sfxPlaying() const override;
    void playSoundEffect(const std::filesystem::path& file, float gain, double fadeIn,
                         double fadeOut) override;
    void stopSoundEffect() override;
    bool anyMonitorOutput() const override;

  private:
    AudioMixerEngine& engine_;
    QMetaObject::Connection channelsConnection_;
    QMetaObject::Connection sfxConnection_;
    QMetaObject::Connection programConnection_;
};

}  // namespace qm
