#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/AudioOutputDevice.h"
#include "ui/kit/RoundedPanel.h"

class QScrollArea;
class QVBoxLayout;
class QBoxLayout;

namespace qm {

class AudioMixerEngine;
class ChannelStrip;
class MixerHeader;
class MixerModelActions;
class MixerPanelActions;
class MonitorColumn;
class MonitorRow;
class ProgramColumn;
class ProgramRow;

enum class MixerArrangement { collapsed, horizontal, vertical };

// The audio workspace: the header over one of three arrangements of the engine's channels and
// outputs (only the outputs; a row per channel; a sideways console of columns). Every published
// change is drawn once per event-loop turn by updating the widgets in place; widgets are made,
// dropped or put in another order only when the ids, their order or the arrangement change. The
// meters follow the engine's meter ticks themselves. Main thread only.
class AudioMixer : public RoundedPanel {
    Q_OBJECT
  public:
    AudioMixer(AudioMixerEngine& engine, MixerModelActions& model, MixerPanelActions& actions,
               QWidget* parent = nullptr);
    ~AudioMixer() override;

    MixerArrangement arrangement() const { return arrangement_; }
    MixerHeader& header() const { return *header_; }
    // The arrangement's pieces, top to bottom or left to right.
    std::vector<QWidget*> pieces() const;
    ChannelStrip* strip(const std::string& channelID) const;
    ProgramRow* programRow() const { return programRow_; }
    ProgramColumn* programColumn() const { return programColumn_; }
    MonitorRow* monitorRow(const std::string& monitorID) const;
    MonitorColumn* monitorColumn(const std::string& monitorID) const;
    QScrollArea* console() const { return console_; }
    QDialog* renameDialog() const { return renameDialog_; }

    // Draws what was published now instead of at the next turn of the event loop.
    void refreshNow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    void arrange(MixerArrangement arrangement);
    void updateChannels();
    void updateOutputs();
    void layOut();
    void followDialogs();
    bool compact() const;
    QWidget* makeOutputsDivider();
    QWidget* makeAddMonitorButton();

    AudioMixerEngine& engine_;
    MixerModelActions& model_;
    MixerPanelActions& actions_;
    MixerHeader* header_;
    QVBoxLayout* frame_;
    QWidget* body_ = nullptr;
    QBoxLayout* bodyLayout_ = nullptr;
    QScrollArea* console_ = nullptr;
    MixerArrangement arrangement_ = MixerArrangement::horizontal;
    bool arranged_ = false;
    std::map<std::string, ChannelStrip*> strips_;
    std::map<std::string, QWidget*> monitors_;
    ProgramRow* programRow_ = nullptr;
    ProgramColumn* programColumn_ = nullptr;
    QWidget* divider_ = nullptr;
    QWidget* addOutput_ = nullptr;
    std::vector<QWidget*> laidOut_;
    std::vector<AudioOutputDevice> devices_;
    bool devicesShown_ = false;
    QPointer<QDialog> renameDialog_;
    std::string renameDialogFor_;
};

}  // namespace qm
