#include "ui/editing/AddSourceMenu.h"

#include "app/AppModel.h"
#include "scene/BaseSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/SidebarActions.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

// A submenu of one entry per item, or an inert text when there is none. Titles are shown as
// they are (a "&" in a window title is no mnemonic).
template <class Items, class TitleOf, class Pick>
void addListMenu(QMenu& menu, const QString& title, const Items& items, const QString& emptyText,
                 TitleOf titleOf, Pick pick) {
    QMenu* submenu = menu.addMenu(title);
    if (std::empty(items)) {
        submenu->addAction(emptyText)->setEnabled(false);
    }
    for (const auto& item : items) {
        submenu->addAction(menuText(titleOf(item)), &menu, [pick, item] { pick(item); });
    }
}

}  // namespace

AddSourceMenu::AddSourceMenu(AppModel& model, SwitcherEngine& switcher, QWidget* parent)
    : QMenu(parent), model_(model), switcher_(switcher) {
    connect(this, &QMenu::aboutToShow, this, &AddSourceMenu::rebuild);
    rebuild();
}

void AddSourceMenu::rebuild() {
    clear();
    addListMenu(
        *this, "From library", model_.sources(), "Nothing in the library yet",
        [this](const auto& source) {
            return QString::fromStdString(model_.displayNameForSource(source->id()));
        },
        [this](const auto& source) { switcher_.addSourceLayer(source->id(), true); });
    addSeparator();
    // No media picker yet to choose the file from.
    addAction(symbolIcon("photo"), "Image…")->setEnabled(false);
    addAction(symbolIcon("film"), "Video clip…")->setEnabled(false);
}

}  // namespace qm
