#include "app/AppModel.h"
#include "app/ports/MixerPort.h"
#include "switcher/TransitionSound.h"

// Sound-effect library items played from transitions, deck tiles and cues, and the loop that
// repeats one of them.

namespace qm {

void AppModel::playTransitionSound(const TransitionSound& sound) {
    if (!env_.ports.soundEffects) return;
    const auto item = env_.ports.soundEffects->sound(sound.soundID);
    if (!item) return;
    auto play = [item = *item, sound](AppModel& model) {
        model.startSoundEffect(item, float(sound.gain), sound.fadeIn, sound.fadeOut);
    };
    if (sound.delay > 0.01)
        postGuarded(sound.delay, std::move(play));
    else
        play(*this);
}

void AppModel::playSFXItem(const SoundEffectItem& item) {
    startSoundEffect(item, 1.0f, 0, 0);
    if (mixerPort_->programOutputUID() || mixerPort_->anyMonitorOutput()) return;
    appendLog(std::string(kSoundOutputHint));
}

void AppModel::startSoundEffect(const SoundEffectItem& item, float gain, double fadeIn,
                                double fadeOut) {
    nowPlayingSFXID_ = item.id;
    emit nowPlayingSFXIDChanged();
    const auto dir =
        env_.ports.soundEffects ? env_.ports.soundEffects->dir() : std::filesystem::path();
    mixerPort_->playSoundEffect(dir / item.fileName, gain, fadeIn, fadeOut);
}

void AppModel::sfxPlayingChanged(bool playing) {
    if (!sfxPlaying_.changed(playing) || playing) return;
    if (loopingSFXID_ && env_.ports.soundEffects) {
        if (const auto item = env_.ports.soundEffects->sound(*loopingSFXID_)) {
            playSFXItem(*item);
            return;
        }
    }
    nowPlayingSFXID_.reset();
    emit nowPlayingSFXIDChanged();
}

}  // namespace qm
