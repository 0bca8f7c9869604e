/*
 * Looks sound items up in the store and hands their files to the mixer, remembering which item
 * plays and which one loops. Tiles, library items and transition sounds all end in
 * startSoundEffect, a transition sound possibly after a wait on the main queue. The loop is driven
 * from here: when sfxPlayingChanged hears that playback ended, it plays the looping item again.
 */
#include "app/SoundEffects.h"

#include "app/ports/MixerPort.h"
#include "base/MainQueue.h"
#include "media/SFXStore.h"
#include "switcher/TransitionSound.h"

namespace qm {

SoundEffects::SoundEffects(Ports ports) : ports_(std::move(ports)) {
    // Seeded with the mixer's present state, so a first report that merely repeats it is ignored.
    sfxPlaying_.changed(ports_.mixer.sfxPlaying());
}

void SoundEffects::playTransitionSound(const TransitionSound& sound) {
    const auto* item = ports_.store.find(sound.soundID);
    if (!item) return;
    // Item and sound are captured by value, since a delayed call runs after the reference and the
    // store's pointer may have gone stale.
    auto play = [this, item = *item, sound] {
        startSoundEffect(item, float(sound.gain), sound.fadeIn, sound.fadeOut);
    };
    // A delay of 0.005 s plays within this call; one of 0.5 s goes through the queue.
    if (sound.delay > 0.01)
        ports_.mainQueue.postAfter(sound.delay, lifetime_.guard(std::move(play)));
    else
        play();
}

void SoundEffects::playSFXItem(const SFXItem& item) {
    startSoundEffect(item, 1.0f, 0, 0);
    if (ports_.mixer.programOutputUID() || ports_.mixer.anyMonitorOutput()) return;
    ports_.log(std::string(kSoundOutputHint));
}

void SoundEffects::importSounds() {
    if (!ports_.chooseSoundFiles) return;
    for (const auto& file : ports_.chooseSoundFiles())
        if (!ports_.store.importSound(file))
            ports_.log("Couldn't import sound “" + file.filename().string() + "”.");
}

void SoundEffects::startSoundEffect(const SFXItem& item, float gain, double fadeIn,
                                    double fadeOut) {
    nowPlayingSFXID_ = item.id;
    emit nowPlayingSFXIDChanged();
    // A stored file name that is not a bare name never reaches the player.
    if (const auto file = ports_.store.fileFor(item))
        ports_.mixer.playSoundEffect(*file, gain, fadeIn, fadeOut);
}

void SoundEffects::sfxPlayingChanged(bool playing) {
    // Only a change from playing to ended gets past this line. If the looping item has left the
    // store, the code below clears the playing item as for a plain end.
    if (!sfxPlaying_.changed(playing) || playing) return;
    if (loopingSFXID_) {
        if (const auto* item = ports_.store.find(*loopingSFXID_)) {
            playSFXItem(*item);
            return;
        }
    }
    nowPlayingSFXID_.reset();
    emit nowPlayingSFXIDChanged();
}

void SoundEffects::playSoundTile(const Uuid& itemID, SoundTileMode mode) {
    const auto* item = ports_.store.find(itemID);
    if (!item) return;
    switch (mode) {
        case SoundTileMode::restart:
            loopingSFXID_.reset();
            break;
        case SoundTileMode::stop:
            // Only a second press on the item now sounding stops it. With A playing, pressing B
            // drops any loop and starts B.
            if (nowPlayingSFXID_ == itemID && ports_.mixer.sfxPlaying()) {
                stopSounds();
                return;
            }
            loopingSFXID_.reset();
            break;
        case SoundTileMode::loop:
            // Pressing the looping tile again ends the loop and the sound; another tile takes the
            // loop over.
            if (loopingSFXID_ == itemID) {
                stopSounds();
                return;
            }
            loopingSFXID_ = itemID;
            break;
    }
    playSFXItem(*item);
}

void SoundEffects::stopSounds() {
    // The loop goes first so that the end of playback does not start it again.
    loopingSFXID_.reset();
    nowPlayingSFXID_.reset();
    emit nowPlayingSFXIDChanged();
    ports_.mixer.stopSoundEffect();
}

}  // namespace qm
