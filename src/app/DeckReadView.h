#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "base/Uuid.h"

namespace qm {

class AnnotationSource;
class AudioMixerEngine;
class CueController;
class DeckStore;
class FireGraphicStore;
class LayoutStore;
class MixerPort;
class PresenterEngine;
class RecordingController;
class SFXStore;
class StreamDestinationStore;
class StreamingEngine;
class SwitcherEngine;
class TransitionStore;
struct ModelSettings;

// What a deck tile's look reads: the published state of the stores and engines that deck actions
// name, and the model's own switches, all read-only. Main thread only; a look read from it is the
// state of this moment.
struct DeckReadView {
    const DeckStore& decks;
    const LayoutStore& layouts;
    const SwitcherEngine& switcher;
    const SwitcherEngine& verticalSwitcher;
    const RecordingController& recording;
    const StreamDestinationStore& streamStore;
    const StreamingEngine& streaming;
    const AudioMixerEngine& audioMixer;
    const MixerPort& mixer;
    const SFXStore& sfxStore;
    const FireGraphicStore& fireStore;
    const TransitionStore& transitionStore;
    const CueController& cues;
    const PresenterEngine& presenter;
    const AnnotationSource& presenterInk;
    // The model's own switches: the virtual camera and replay settings, the NDI output and the
    // sound a tile started.
    const ModelSettings& settings;
    const bool& ndiSending;
    const std::optional<Uuid>& nowPlayingSFXID;
    // Calls `changed` at every change of those switches for as long as `receiver` lives.
    std::function<void(QObject* receiver, std::function<void()> changed)> watchSwitches;
};

}  // namespace qm
