#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace qm {

class MediaStudioModel;

// The strip over the studio's inspector naming the staged asset's cue: its title (a picker
// when the asset has more than one cue), its moves and duration, and "Settings…". Shows
// nothing while the staged asset has no cue. Rebuilt from the current state on every change of
// the cues, the selection or the chosen cue.
class CueHeader : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPickerMaxWidth = 160;

    explicit CueHeader(MediaStudioModel& studio, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QComboBox* picker() const { return picker_; }
    QLabel* summary() const { return summary_; }
    QPushButton* settingsButton() const { return settings_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    MediaStudioModel& studio_;
    QWidget* strip_;
    QLabel* title_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* settings_ = nullptr;
};

}  // namespace qm
