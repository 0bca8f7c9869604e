#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MainQueueTimers.h"
#include "base/Lifetime.h"
#include "base/Uuid.h"
#include "control/deck/DeckTile.h"

namespace qm {

class MainQueue;
class MixerPort;
class SFXStore;
struct SFXItem;
struct TransitionSound;

// Sound-effect library items played from the soundboard, transitions, deck tiles and cues, the
// loop that repeats one of them, and sound files imported into the library.
//
// Main thread only. A delayed transition sound does nothing once the player is gone.
class SoundEffects : public QObject {
    Q_OBJECT
  public:
    static constexpr std::string_view kSoundOutputHint =
        "Pick a Program output or a monitor output in the audio mixer to hear sound effects.";

    struct Ports {
        SFXStore& store;
        MixerPort& mixer;
        MainQueue& mainQueue;
        // The files the operator picks to import; none when cancelled.
        std::function<std::vector<std::filesystem::path>()> chooseSoundFiles;
        std::function<void(const std::string&)> log;
    };

    explicit SoundEffects(Ports ports);
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    const std::optional<Uuid>& nowPlayingSFXID() const { return nowPlayingSFXID_; }
    const std::optional<Uuid>& loopingSFXID() const { return loopingSFXID_; }
    void setLoopingSFXID(std::optional<Uuid> id) { loopingSFXID_ = std::move(id); }
    // Plays the item at full level; says so in the log when no output would let it be heard.
    void playSFXItem(const SFXItem& item);
    // Asks for audio files and copies each into the library; a file that fails is logged.
    void importSounds();
    void playTransitionSound(const TransitionSound& sound);
    void playSoundTile(const Uuid& itemID, SoundTileMode mode);
    void stopSounds();
    // The mixer's player started or ended; at its end a looping item starts again.
    void sfxPlayingChanged(bool playing);

  signals:
    void nowPlayingSFXIDChanged();

  private:
    void startSoundEffect(const SFXItem& item, float gain, double fadeIn, double fadeOut);

    Ports ports_;
    std::optional<Uuid> nowPlayingSFXID_;
    std::optional<Uuid> loopingSFXID_;
    ChangeFilter<bool> sfxPlaying_;
    Lifetime lifetime_;
};

}  // namespace qm
