#pragma once

#include <QWidget>
#include <string>

#include "app/TileLook.h"
#include "ui/deck/AudioTileFrame.h"
#include "ui/mixer/OutputMeter.h"

class QLabel;

namespace qm {

class AudioMixerEngine;
class StripButton;
class ValueSlider;
class VerticalFader;

// The deck's live audio tiles. Each follows the engine's rows itself and writes through the
// engine's own operations; in edit mode the faders are disabled and the buttons do nothing.
// Main thread only.

// A channel's level on a 0…2 slider, with the icon and name when there is room.
class FaderTile : public AudioTileFrame {
    Q_OBJECT
  public:
    FaderTile(AudioMixerEngine& mixer, std::string channelID, const TileLook& look, bool showLabel,
              bool compact, bool editing, QWidget* parent = nullptr);
    void setLook(const TileLook& look);
    void setEditing(bool editing);
    ValueSlider& slider() const { return *slider_; }
    QLabel* icon() const { return icon_; }
    QLabel* name() const { return name_; }

  private:
    void refresh();

    AudioMixerEngine& mixer_;
    std::string channelID_;
    TileLook look_;
    QLabel* icon_ = nullptr;
    QLabel* name_ = nullptr;
    ValueSlider* slider_;
};

// A channel's meter and fader, the dB scale on a full-size strip, and its four routes from
// three cells high.
class DeckChannelStrip : public AudioTileFrame {
    Q_OBJECT
  public:
    DeckChannelStrip(AudioMixerEngine& mixer, std::string channelID, const TileLook& look,
                     int cellsW, int cellsH, bool compact, bool editing, QWidget* parent = nullptr);
    void setLook(const TileLook& look);
    void setEditing(bool editing);
    VerticalFader& fader() const { return *fader_; }
    QWidget* scale() const { return scale_; }
    QWidget* routes() const { return routes_; }
    StripButton* route(int index) const;

  private:
    void refresh();

    AudioMixerEngine& mixer_;
    std::string channelID_;
    bool editing_;
    int cellsH_;
    QLabel* name_;
    QWidget* scale_ = nullptr;
    VerticalFader* fader_;
    QWidget* routes_;
    StripButton* buttons_[4];
};

// The program output's or one monitor output's meter, 0…2 fader and MUTE.
class DeckMasterStrip : public AudioTileFrame {
    Q_OBJECT
  public:
    static constexpr std::string_view kProgramBus = "program";

    DeckMasterStrip(AudioMixerEngine& mixer, std::string bus, const TileLook& look, bool compact,
                    bool editing, QWidget* parent = nullptr);
    void setLook(const TileLook& look);
    void setEditing(bool editing);
    VerticalFader& fader() const { return *fader_; }
    StripButton& mute() const { return *mute_; }

  private:
    bool isProgram() const { return bus_ == kProgramBus; }
    float gain() const;
    bool muted() const;
    void refresh();

    AudioMixerEngine& mixer_;
    std::string bus_;
    bool editing_;
    QLabel* name_;
    ProgramMeterColumn* meter_;  // also the monitor meter column
    VerticalFader* fader_;
    StripButton* mute_;
};

}  // namespace qm
