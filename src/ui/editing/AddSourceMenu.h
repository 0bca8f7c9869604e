#pragma once

#include <QMenu>
#include <QPointer>
#include <functional>

#include "ui/editing/RTSPAddSheet.h"

namespace qm {

class AppModel;

class SwitcherEngine;

// The sidebar's add menu, filled afresh each time it opens from what the model offers now.
// Every entry ends in one model operation and, for a new source, a layer on the switcher's
// Preview.
class AddSourceMenu : public QMenu {
    Q_OBJECT
  public:
    AddSourceMenu(AppModel& model, SwitcherEngine& switcher, QWidget* parent = nullptr);

    // Builds the entries now (the menu also does it when it is about to show).
    void rebuild();
    // The IP camera sheet while it is open.
    RTSPAddSheet* rtspSheet() const { return rtspSheet_; }

  private:
    void addDeviceMenus();
    void addGeneratorEntries();
    void addCueAndSnapshotMenus();
    void openRTSPSheet();

    AppModel& model_;
    SwitcherEngine& switcher_;
    QPointer<RTSPAddSheet> rtspSheet_;
};

}  // namespace qm
