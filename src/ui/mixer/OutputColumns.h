#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "audio/MonitorBus.h"
#include "platform/audio/AudioOutputDevice.h"

class QLabel;

namespace qm {

class AudioMixerEngine;
class MonitorDeviceCell;
class ProgramOutputPicker;
class StripControls;
class StripHeader;
class StripMuteLabel;
class RemoveOutputLabel;

// The program output as a console column of the vertical arrangement: header, output picker,
// meter and master fader, gain readout and "Mute all", red, darker while muted.
class ProgramColumn : public QWidget {
    Q_OBJECT
  public:
    explicit ProgramColumn(AudioMixerEngine& engine, QWidget* parent = nullptr);
    void setOutputDevices(const std::vector<AudioOutputDevice>& devices);

    StripHeader& header() const { return *header_; }
    ProgramOutputPicker& picker() const { return *picker_; }
    StripControls& controls() const { return *controls_; }
    QLabel& readout() const { return *readout_; }
    StripMuteLabel& muteButton() const { return *mute_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refresh();
    AudioMixerEngine& engine_;
    std::vector<AudioOutputDevice> devices_;
    StripHeader* header_;
    ProgramOutputPicker* picker_;
    StripControls* controls_;
    QLabel* readout_;
    StripMuteLabel* mute_;
};

// One monitor output as a console column: its name (a double-click asks for a new one), device
// picker with the badge while its device is missing, meter and fader, readout, mute and, for
// an added output, remove. Blue, darker while muted.
class MonitorColumn : public QWidget {
    Q_OBJECT
  public:
    MonitorColumn(AudioMixerEngine& engine, std::string monitorID, QWidget* parent = nullptr);
    void setOutputDevices(const std::vector<AudioOutputDevice>& devices);
    const MonitorInfo& row() const { return row_; }
    const std::string& monitorID() const { return id_; }
    std::function<void(const MonitorInfo& row)> onRenameRequested;

    StripHeader& header() const { return *header_; }
    MonitorDeviceCell& device() const { return *device_; }
    StripControls& controls() const { return *controls_; }
    QLabel& readout() const { return *readout_; }
    StripMuteLabel& muteButton() const { return *mute_; }
    RemoveOutputLabel& removeButton() const { return *remove_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    AudioMixerEngine& engine_;
    std::string id_;
    MonitorInfo row_;
    std::vector<AudioOutputDevice> devices_;
    StripHeader* header_;
    MonitorDeviceCell* device_;
    StripControls* controls_;
    QLabel* readout_;
    StripMuteLabel* mute_;
    RemoveOutputLabel* remove_;
};

}  // namespace qm
