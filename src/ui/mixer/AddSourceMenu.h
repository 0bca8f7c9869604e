#pragma once

class QMenu;

namespace qm {

class AudioMixerEngine;
class MixerModelActions;
class MixerPanelActions;

// Fills the header's "Add source" menu from what the engine and the model hold now: the
// microphone grant while access is missing, the capture devices, the desktop-audio routing (the
// sound server is asked which output is the default), system audio and one application's audio.
void fillAddSourceMenu(QMenu& menu, const AudioMixerEngine& engine, MixerPanelActions& actions,
                       MixerModelActions& model);

}  // namespace qm
