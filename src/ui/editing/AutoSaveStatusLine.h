#pragma once

#include <QWidget>

#include "ui/editing/SidebarActions.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace qm {

class LayoutController;
class LayoutStore;
class StudioSettings;
class SwitcherEngine;

// Under the scene list: which saved scene the canvas's edits go into, if any, with the buttons
// to detach from it, write it now, or save the scratch canvas as a new scene.
class AutoSaveStatusLine : public QWidget {
    Q_OBJECT
  public:
    // `vertical` is the 9:16 canvas's switcher, which a detach from a 9:16 design unbinds.
    AutoSaveStatusLine(LayoutController& layouts, const StudioSettings& settings,
                       SwitcherEngine& switcher, SwitcherEngine& vertical, LayoutStore& layoutStore,
                       QWidget* parent = nullptr);

    QLabel& text() const { return *text_; }
    QToolButton& detachButton() const { return *detach_; }
    QPushButton& updateButton() const { return *update_; }
    QPushButton& saveButton() const { return *save_; }

  private:
    void refresh();

    LayoutController& layouts_;
    const StudioSettings& settings_;
    SwitcherEngine& switcher_;
    SwitcherEngine& vertical_;
    LayoutStore& layoutStore_;
    AutoSaveStatus status_;
    QLabel* text_;
    QToolButton* detach_;
    QPushButton* update_;
    QPushButton* save_;
};

}  // namespace qm
