#pragma once

#include <QWidget>
#include <vector>

#include "platform/audio/AudioOutputDevice.h"
#include "ui/mixer/OutputMeter.h"

namespace qm {

class AudioMixerEngine;
class DisconnectedBadge;
class ProgramOutputPicker;
class PulsingSymbol;
class StripMuteLabel;
class ValueSlider;

// The program output's row: mute, the on-air symbol (pulsing while muted), "Program", the master
// slider, the program meter, the offline badge and the on-air device picker. It follows the
// engine's program state and updates its controls in place, never while one is dragged.
class ProgramRow : public QWidget {
    Q_OBJECT
  public:
    explicit ProgramRow(AudioMixerEngine& engine, QWidget* parent = nullptr);

    void setOutputDevices(const std::vector<AudioOutputDevice>& devices);

    StripMuteLabel& muteButton() const { return *mute_; }
    PulsingSymbol& onAirSymbol() const { return *symbol_; }
    ValueSlider& masterSlider() const { return *slider_; }
    ProgramMeter& meter() const { return *meter_; }
    DisconnectedBadge& badge() const { return *badge_; }
    ProgramOutputPicker& picker() const { return *picker_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();

    AudioMixerEngine& engine_;
    std::vector<AudioOutputDevice> devices_;
    StripMuteLabel* mute_;
    PulsingSymbol* symbol_;
    ValueSlider* slider_;
    ProgramMeter* meter_;
    DisconnectedBadge* badge_;
    ProgramOutputPicker* picker_;
};

}  // namespace qm
