#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace qm {

class AudioMixerEngine;
class BaseSource;
class CoalescedRefresh;
class RecordingController;
class SourceLibrary;
class StudioSettings;

// The recording choices: the program file's quality and the isolated audio and video tracks.
// Every change is the recording's or the mixer's and is saved at once; the view keeps nothing.
class RecordSettingsPopover : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 420;

    RecordSettingsPopover(RecordingController& recording, AudioMixerEngine& mixer,
                          StudioSettings& settings, SourceLibrary& library, std::string inkSourceID,
                          QWidget* parent = nullptr);

    QComboBox& qualityPicker() const { return *quality_; }
    QCheckBox& recordAllAudio() const { return *recordAll_; }
    // The channel toggles, the source toggles and the ink toggle as they are now.
    std::vector<QCheckBox*> channelToggles() const;
    std::vector<QCheckBox*> videoToggles() const;
    QCheckBox* inkToggle() const { return ink_; }
    QLabel* noVideoText() const { return noVideo_; }
    QLabel* videoWarning() const { return warning_; }

  private:
    void rebuild();
    void rebuildAudio();
    void rebuildVideo();

    RecordingController& recording_;
    AudioMixerEngine& mixer_;
    SourceLibrary& library_;
    std::string inkSourceID_;
    CoalescedRefresh* refresh_;
    QComboBox* quality_;
    QCheckBox* recordAll_;
    QWidget* audioList_;
    QVBoxLayout* audioRows_;
    QVBoxLayout* videoRows_;
    QCheckBox* ink_ = nullptr;
    QLabel* noVideo_ = nullptr;
    QLabel* warning_ = nullptr;
};

}  // namespace qm
