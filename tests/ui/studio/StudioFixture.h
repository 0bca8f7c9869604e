#pragma once

#include <QCoreApplication>
#include <QMenu>
#include <QStringList>
#include <memory>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "app/MediaStudioModel.h"
#include "ui/kit/ViewSettings.h"

namespace qm::test {

// A studio controller over a whole model, for the studio's panes built on their own.
class StudioFixture {
  public:
    explicit StudioFixture(std::function<void(AppModelFixture&)> before = {}) {
        kitApplication();
        if (before) before(f);
        f.build();
        studio = std::make_unique<MediaStudioModel>(*f.model, f.queue);
        studio->studioAppeared();
        settle();
    }
    ~StudioFixture() { studio.reset(); }

    // Runs the change handlers and one turn of the event loop, with deferred deletes.
    void settle() { f.settle(); }
    AppModel& model() { return *f.model; }

    AppModelFixture f;
    ViewSettings settings{f.settings};
    std::unique_ptr<MediaStudioModel> studio;
};

// A menu's entries as shown: "-" for a divider.
inline QStringList titles(const QMenu& menu) {
    QStringList out;
    for (const QAction* action : menu.actions())
        out << (action->isSeparator() ? "-" : action->text());
    return out;
}

inline QAction* entry(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

}  // namespace qm::test
