#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "ui/editing/ClipTrimBar.h"

namespace qm {

class HostClock;
class MainQueue;
class SourceLibrary;
class StudioSettings;
class SwitcherEngine;

// The mixer area's place for the trim bar: shown only while the selected layer of the edited
// canvas shows a clip, with a bar built anew for each clip so that no state carries over.
class ClipTrimSlot : public QWidget {
    Q_OBJECT
  public:
    // The switchers whose selection and Preview it follows; the edited one is the library's.
    struct Switchers {
        SwitcherEngine& main;
        SwitcherEngine& vertical;
    };
    ClipTrimSlot(SourceLibrary& library, Switchers switchers, StudioSettings& settings,
                 MainQueue& mainQueue, const HostClock& clock, QWidget* parent = nullptr);

    ClipTrimBar* bar() const { return bar_; }

  private:
    void refresh();

    SourceLibrary& library_;
    MainQueue& mainQueue_;
    const HostClock& clock_;
    QPointer<ClipTrimBar> bar_;
    std::optional<std::string> clipID_;
};

}  // namespace qm
