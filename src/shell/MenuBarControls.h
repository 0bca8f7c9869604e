#pragma once

#include <QMenu>
#include <QObject>
#include <functional>

#include "shell/MenuBarItems.h"

namespace qm {

class DeckController;
class PresenterController;
class RecordingController;
class StreamDestinationStore;
class StreamingEngine;
class StudioSettings;

// The tray menu: built from the studio's state each time it opens and whenever that state
// announces a change; every item ends in a studio operation. Main thread only.
class MenuBarControls : public QObject {
    Q_OBJECT
  public:
    // The NDI output's switch and its announcement.
    struct NdiSwitch {
        std::function<bool()> sending;
        std::function<void()> toggle;
        // Calls `changed` at every change of the switch for as long as `receiver` lives.
        std::function<void(QObject* receiver, std::function<void()> changed)> watch;
    };
    struct Studio {
        RecordingController& recording;
        StreamingEngine& streaming;
        StreamDestinationStore& streamStore;
        StudioSettings& settings;
        DeckController& deck;
        PresenterController& presenting;
        std::function<void()> saveReplay;
        NdiSwitch ndi;
    };

    MenuBarControls(Studio studio, std::function<void()> openQuillmarrow);

    QMenu& menu() { return menu_; }
    MenuBarState readState() const;
    void rebuild();

  private:
    void run(const MenuBarItem& item, bool checked);

    Studio studio_;
    std::function<void()> openQuillmarrow_;
    QMenu menu_;
};

}  // namespace qm
