#pragma once

#include <QWidget>

class QToolButton;

namespace qm {

class LayoutController;
class LayoutStore;
class StudioSettings;
class SwitcherEngine;
class ViewSettings;

// Above the scene list: save the canvas as a scene, add a blank scene, grid or list, and the
// 16:9 and 9:16 output pins.
class ScenesHeader : public QWidget {
    Q_OBJECT
  public:
    ScenesHeader(LayoutController& layouts, StudioSettings& settings, SwitcherEngine& switcher,
                 LayoutStore& layoutStore, ViewSettings& viewSettings, QWidget* parent = nullptr);

    QToolButton& saveButton() const { return *save_; }
    QToolButton& blankButton() const { return *blank_; }
    QToolButton& listToggle() const { return *listToggle_; }
    QToolButton& horizontalPin() const { return *horizontalPin_; }
    QToolButton& verticalPin() const { return *verticalPin_; }

  private:
    void openSaveAlert();
    void refreshPins();

    LayoutController& layouts_;
    StudioSettings& settings_;
    SwitcherEngine& switcher_;
    ViewSettings& viewSettings_;
    QToolButton* save_;
    QToolButton* blank_;
    QToolButton* listToggle_;
    QToolButton* horizontalPin_;
    QToolButton* verticalPin_;
};

}  // namespace qm
