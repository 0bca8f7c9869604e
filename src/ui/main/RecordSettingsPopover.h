#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

namespace qm {

class AppModel;
class CoalescedRefresh;

// The recording choices: the program file's quality and the isolated audio and video tracks.
// Every change is the model's or the mixer's and is saved at once; the view keeps nothing.
class RecordSettingsPopover : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 420;

    explicit RecordSettingsPopover(AppModel& model, QWidget* parent = nullptr);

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

    AppModel& model_;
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
