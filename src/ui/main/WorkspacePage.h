#pragma once

#include "ui/main/MainWindowContext.h"

class QWidget;

namespace qm {

// The page of a workspace tab inside its scroll area (indicators shown, 4 points above and
// below). Deck and show always work on the main switcher; views built elsewhere come from the
// context's slot.
QWidget* makeWorkspacePage(WorkspaceTab tab, const MainWindowContext& context);

}  // namespace qm
