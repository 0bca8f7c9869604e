#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QCheckBox;

namespace qm {

class AppModel;
class SwitcherEngine;
class ViewSettings;

// The transition panel of one switcher: the studio-mode and 9:16-monitor switches, and in studio
// mode CUT (Ctrl+Return) and TAKE (Space), whose shortcuts exist only while the buttons do.
class TransitionControls : public QWidget {
    Q_OBJECT
  public:
    TransitionControls(AppModel& model, SwitcherEngine& switcher, ViewSettings& viewSettings,
                       QWidget* parent = nullptr);

    QPushButton* cutButton() const { return cut_; }
    QPushButton* takeButton() const { return take_; }

  private:
    void refresh();
    void buildTakeRow();

    AppModel& model_;
    SwitcherEngine& switcher_;
    QCheckBox* studioMode_;
    QPointer<QWidget> takeRow_;
    QPointer<QPushButton> cut_;
    QPointer<QPushButton> take_;
};

}  // namespace qm
