#pragma once

#include "ui/deck/DeckServices.h"

namespace qm {

class AppModel;

// The deck views' services taken from the studio that owns them.
DeckServices modelDeckServices(AppModel& model, MainQueue& mainQueue, const HostClock& clock,
                               DeckServices::CueEditorFactory makeCueEditor = {});

}  // namespace qm
