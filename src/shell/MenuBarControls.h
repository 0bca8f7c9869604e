#pragma once

#include <QMenu>
#include <QObject>
#include <functional>

#include "shell/MenuBarItems.h"

namespace qm {

class DeckController;
class NDIController;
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
    struct Studio {
        RecordingController& recording;
        StreamingEngine& streaming;
        StreamDestinationStore& streamStore;
        StudioSettings& settings;
        DeckController& deck;
        PresenterController& presenting;
        std::function<void()> saveReplay;
        NDIController& ndi;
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
