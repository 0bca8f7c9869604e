#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "ui/main/MainWindowContext.h"

class QSplitter;
class QToolBar;

namespace qm {

class MainWindowSheets;
class MixerArea;
class SidebarPanel;

// The main window's content: the toolbar over a split of the sidebar and the mixer area.
class MainView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSidebarMinWidth = 200;
    static constexpr int kSidebarWidth = 260;
    static constexpr int kSidebarMaxWidth = 380;

    explicit MainView(const MainWindowContext& context, QWidget* parent = nullptr);

    QToolBar& toolBar() const { return *toolBar_; }
    MixerArea& mixerArea() const { return *mixerArea_; }
    SidebarPanel& sidebar() const { return *sidebar_; }
    // Made when the view first comes on screen.
    MainWindowSheets* sheets() const { return sheets_; }
    // The offer to install the companion audio devices, while it is shown.
    QMessageBox* installAlert() const { return installAlert_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void rebuildSidebarIfNeeded();
    void runStartupTask();
    void offerDriverInstall();

    MainWindowContext context_;
    QToolBar* toolBar_;
    QSplitter* splitter_;
    MixerArea* mixerArea_;
    SidebarPanel* sidebar_ = nullptr;
    SwitcherEngine* sidebarSwitcher_ = nullptr;
    MainWindowSheets* sheets_ = nullptr;
    QPointer<QMessageBox> installAlert_;
};

}  // namespace qm
