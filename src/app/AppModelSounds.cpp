#include "app/AppModel.h"
#include "app/ports/MixerPort.h"
#include "media/SFXStore.h"
#include "switcher/TransitionSound.h"

// Sound-effect library items played from transitions, deck tiles and cues, and the loop that
// repeats one of them.

namespace qm {

void AppModel::playTransitionSound(const TransitionSound& sound) {
    const auto* item = sfxStore_->find(sound.soundID);
    if (!item) return;
    auto play = [item = *item, sound](AppModel& model) {
        model.startSoundEffect(item, float(sound.gain), sound.fadeIn, sound.fadeOut);
    };
    if (sound.delay > 0.01)
        postGuarded(sound.delay, std::move(play));
    else
        play(*this);
}

void AppModel::playSFXItem(const SFXItem& item) {
    startSoundEffect(item, 1.0f, 0, 0);
    if (mixerPort_->programOutputUID() || mixerPort_->anyMonitorOutput()) return;
    appendLog(std::string(kSoundOutputHint));
}

void AppModel::importSounds() {
    if (!env_.ports.openPanel) return;
    for (const auto& file : env_.ports.openPanel({"audio", true, std::nullopt}))
        if (!sfxStore_->importSound(file))
            appendLog("Couldn't import sound “" + file.filename().string() + "”.");
}

void AppModel::startSoundEffect(const SFXItem& item, float gain, double fadeIn, double fadeOut) {
    nowPlayingSFXID_ = item.id;
    emit nowPlayingSFXIDChanged();
    // A stored file name that is not a bare name never reaches the player.
    if (const auto file = sfxStore_->fileFor(item))
        mixerPort_->playSoundEffect(*file, gain, fadeIn, fadeOut);
}

void AppModel::sfxPlayingChanged(bool playing) {
    if (!sfxPlaying_.changed(playing) || playing) return;
    if (loopingSFXID_) {
        if (const auto* item = sfxStore_->find(*loopingSFXID_)) {
            playSFXItem(*item);
            return;
        }
    }
    nowPlayingSFXID_.reset();
    emit nowPlayingSFXIDChanged();
}

}  // namespace qm
