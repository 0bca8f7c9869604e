#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "ui/kit/RoundedPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace qm {

class LayoutController;
class SourceLibrary;
class SwitcherEngine;
class TransitionStore;
class ViewSettings;

// The transition panel of one switcher: the studio-mode and 9:16-monitor switches, the
// transition picker and its duration, in studio mode CUT (Ctrl+Return) and TAKE (Space), whose
// shortcuts exist only while the buttons do, and the punches to black and to a BRB still.
class TransitionControls : public RoundedPanel {
    Q_OBJECT
  public:
    // What the panel acts on besides its switcher: the takes and punches, the sources whose
    // stills the punch offers, and the custom transitions the picker lists.
    struct Studio {
        LayoutController& layouts;
        SourceLibrary& library;
        TransitionStore& transitions;
    };

    TransitionControls(Studio studio, SwitcherEngine& switcher, ViewSettings& viewSettings,
                       QWidget* parent = nullptr);

    QPushButton* cutButton() const { return cut_; }
    QPushButton* takeButton() const { return take_; }
    QComboBox& transitionPicker() const { return *picker_; }
    QWidget& durationRow() const { return *durationRow_; }
    QSlider& durationSlider() const { return *durationSlider_; }
    QPushButton& blackButton() const { return *black_; }
    QPushButton& brbButton() const { return *brb_; }
    QToolButton& stillMenuButton() const { return *stills_; }

  private:
    void refresh();
    void buildTakeRow();
    void buildTransitionRows(QLayout& column);
    void fillPicker();
    void buildPunchRow(QLayout& column);
    void fillStillMenu();

    Studio studio_;
    SwitcherEngine& switcher_;
    QCheckBox* studioMode_;
    QComboBox* picker_ = nullptr;
    QWidget* durationRow_ = nullptr;
    QSlider* durationSlider_ = nullptr;
    QLabel* durationText_ = nullptr;
    QPointer<QWidget> takeRow_;
    QPointer<QPushButton> cut_;
    QPointer<QPushButton> take_;
    QWidget* punchRow_ = nullptr;
    QPushButton* black_ = nullptr;
    QPushButton* brb_ = nullptr;
    QToolButton* stills_ = nullptr;
};

}  // namespace qm
