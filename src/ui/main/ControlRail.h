#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "ui/kit/RoundedPanel.h"
#include "ui/main/ControlRailFaces.h"
#include "ui/main/TransitionControls.h"

class QPushButton;
class QToolButton;

namespace qm {

class AudioMixerEngine;
class CoalescedRefresh;
class RecordSettingsPopover;
class RecordingController;
class StreamingController;
class StreamingEngine;
class StudioSettings;
class TransitionControls;

// The column beside the monitors: the transition controls, then recording and its settings,
// pause, replay, streaming, chat, the screenshot and loop captures. Every control shows the
// studio's state and calls one studio operation; the popovers are its only state.
class ControlRail : public RoundedPanel {
    Q_OBJECT
  public:
    static constexpr int kWidth = 300;

    // What the rail shows and calls besides the transition controls it is given.
    struct Studio {
        RecordingController& recording;
        StreamingEngine& streaming;
        StreamingController& streamingController;
        AudioMixerEngine& audioMixer;
        StudioSettings& settings;
        std::function<void()> saveReplay;
        std::function<void()> screenshot;
        std::function<RecordSettingsPopover*()> makeRecordSettings;
    };

    ControlRail(Studio studio, TransitionControls* transitions,
                std::function<void(const QString&)> openWindow, QWidget* parent = nullptr);

    RailState state() const;
    TransitionControls& transitionControls() const { return *transitions_; }
    QPushButton& recordButton() const { return *record_; }
    QToolButton& recordSettingsButton() const { return *recordSettings_; }
    QPushButton& pauseButton() const { return *pause_; }
    QPushButton& saveReplayButton() const { return *saveReplay_; }
    QPushButton& streamButton() const { return *stream_; }
    QPushButton& chatButton() const { return *chat_; }
    QPushButton& screenshotButton() const { return *screenshot_; }
    QPushButton& loopButton() const { return *loop_; }
    QFrame* recordSettingsPopup() const { return recordSettingsPopup_; }
    QFrame* streamPopup() const { return streamPopup_; }

  private:
    void refresh();

    Studio studio_;
    CoalescedRefresh* refresh_;
    TransitionControls* transitions_;
    QPushButton* record_;
    QToolButton* recordSettings_;
    QPushButton* pause_;
    QPushButton* saveReplay_;
    QPushButton* stream_;
    QPushButton* chat_;
    QPushButton* screenshot_;
    QPushButton* loop_;
    QPointer<QFrame> recordSettingsPopup_;
    QPointer<QFrame> streamPopup_;
};

}  // namespace qm
