#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "audio/MonitorBus.h"
#include "ui/mixer/OutputMeter.h"

class QLabel;
class QToolButton;

namespace qm {

class AudioMixerEngine;
class DisconnectedBadge;
class MonitorDevicePicker;
class StripMuteLabel;
class ValueSlider;

// One monitor output's row: mute, the headphones symbol (orange while disconnected), the name
// (a double click asks to rename it), the badge, the gain slider, the meter, the device picker and
// the remove button of a removable output. It follows the engine's monitor rows and updates in
// place; its actions use the row it last showed.
class MonitorRow : public QWidget {
    Q_OBJECT
  public:
    MonitorRow(AudioMixerEngine& engine, std::string monitorID, QWidget* parent = nullptr);

    void setOutputDevices(const std::vector<AudioOutputDevice>& devices);
    const MonitorInfo& row() const { return row_; }
    const std::string& monitorID() const { return id_; }

    std::function<void(const MonitorInfo& row)> onRenameRequested;

    StripMuteLabel& muteButton() const { return *mute_; }
    QLabel& headphones() const { return *headphones_; }
    QLabel& nameLabel() const { return *name_; }
    ValueSlider& gainSlider() const { return *slider_; }
    MonitorMeter& meter() const { return *meter_; }
    DisconnectedBadge& badge() const { return *badge_; }
    MonitorDevicePicker& picker() const { return *picker_; }
    QToolButton& removeButton() const { return *remove_; }
    // The headphones' colour now: orange while disconnected.
    QColor headphonesTint() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();

    AudioMixerEngine& engine_;
    std::string id_;
    MonitorInfo row_;
    std::vector<AudioOutputDevice> devices_;
    StripMuteLabel* mute_;
    QLabel* headphones_;
    QLabel* name_;
    ValueSlider* slider_;
    MonitorMeter* meter_;
    DisconnectedBadge* badge_;
    MonitorDevicePicker* picker_;
    QToolButton* remove_;
    QWidget* spacer_;
};

}  // namespace qm
