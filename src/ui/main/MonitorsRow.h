#pragma once

#include <QWidget>
#include <vector>

#include "ui/main/MonitorLineup.h"
#include "ui/main/MonitorSizing.h"

class QHBoxLayout;

namespace qm {

class CanvasMonitor;
class CompositorEngine;
class HostClock;
class LayoutController;
class LayoutStore;
class SourceLibrary;
class StudioSettings;
class SwitcherEngine;
class ViewSettings;

// The monitors of the edited canvas side by side, rebuilt when the lineup changes and sized to
// the effective height whenever the row's width or the stored height changes.
class MonitorsRow : public QWidget {
    Q_OBJECT
  public:
    // What the monitors show and act on: the edited canvas and its switcher, the pictures, both
    // canvases' switchers, and what a drop puts on them.
    struct Studio {
        LayoutController& layouts;
        StudioSettings& settings;
        CompositorEngine& engine;
        SwitcherEngine& main;
        SwitcherEngine& vertical;
        LayoutStore& layoutStore;
        SourceLibrary& library;
    };

    MonitorsRow(Studio studio, ViewSettings& viewSettings, const HostClock& clock,
                QWidget* parent = nullptr);

    const std::vector<MonitorSlot>& lineup() const { return lineup_; }
    const std::vector<CanvasMonitor*>& monitors() const { return monitors_; }
    // The 9:16 monitor's layer list, while that monitor is in the row.
    QWidget* verticalLayerList() const { return layerList_; }
    double pictureHeight() const;

    // The monitors refit to whatever width the row gets, so they hold no window open.
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    MonitorRowShape shape() const;
    SwitcherEngine& editedSwitcher() const;
    void rebuildIfChanged();
    void applySize();
    CanvasMonitor* makeMonitor(const MonitorSlot& slot);
    void addVerticalLayerList(CanvasMonitor& monitor);

    Studio studio_;
    ViewSettings& viewSettings_;
    const HostClock& clock_;
    QHBoxLayout* row_;
    std::vector<MonitorSlot> lineup_;
    std::vector<CanvasMonitor*> monitors_;
    QWidget* layerList_ = nullptr;
    double measuredWidth_ = 0;
};

}  // namespace qm
