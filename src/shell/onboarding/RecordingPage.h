#pragma once

#include <QWidget>
#include <array>

#include "shell/settings/SettingsContext.h"

class QLabel;
class QPushButton;

namespace qm {

class ElidedLabel;
class ObSwitch;
class RecordingController;
class StudioSettings;
class SegmentedPicker;

// The recording step: where recordings land, with another folder or the default one, and the
// rolling replay buffer on or off with its length. Every control writes its setting at once.
class RecordingPage : public QWidget {
    Q_OBJECT
  public:
    static constexpr std::array<double, 4> kReplayLengths{30, 60, 120, 300};

    RecordingPage(StudioSettings& settings, RecordingController& recording,
                  FolderPanel chooseFolder, QWidget* parent = nullptr);

    ElidedLabel* folderPath() const { return path_; }
    QPushButton* useDefaultButton() const { return useDefault_; }
    QPushButton* changeButton() const { return change_; }
    ObSwitch* replaySwitch() const { return replay_; }
    SegmentedPicker* lengthPicker() const { return length_; }
    QLabel* memoryNote() const { return memoryNote_; }

    void refresh();

  private:
    QWidget* folderRow();
    QWidget* replayColumn();
    void changeFolder();

    StudioSettings& settings_;
    RecordingController& recording_;
    FolderPanel chooseFolder_;
    ElidedLabel* path_ = nullptr;
    QPushButton* useDefault_ = nullptr;
    QPushButton* change_ = nullptr;
    ObSwitch* replay_ = nullptr;
    SegmentedPicker* length_ = nullptr;
    QLabel* memoryNote_ = nullptr;
};

}  // namespace qm
