#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "AppModelFixture.h"
#include "KitApplication.h"
#include "RecordingSceneList.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/kit/ViewSettings.h"
#include "ui/main/MainWindowContext.h"
#include "ui/panels/ClipStillCache.h"

namespace qm::test {

// A built view in a slot, as opposed to a placeholder: found by its object name.
inline QWidget* standInView(const QString& viewType) {
    auto* view = new QWidget;
    view->setObjectName(viewType);
    return view;
}

// The real model on manual clocks, the view settings over its settings file, and a context
// that records the windows it is asked to open.
struct MainWindowFixture {
    // The first-run guide is done unless a test says otherwise.
    MainWindowFixture() {
        kitApplication();
        f.settings.setBool("Quillmarrow.onboardingDone", true);
    }

    MainWindowContext context() {
        return MainWindowContext{*f.model,
                                 viewSettings,
                                 f.clock,
                                 f.queue,
                                 clipStills,
                                 [this](const QString& id) { opened.push_back(id); },
                                 [this](const SceneListConfig& config) -> SceneListView* {
                                     return new RecordingSceneList(sceneLists, config);
                                 },
                                 [this](WorkspaceTab tab, const MainWindowContext&) {
                                     workspaceTabs.push_back(tab);
                                     return makeSlotPlaceholder("WorkspaceColumn");
                                 },
                                 [](AppModel&) { return standInView("OnboardingView"); },
                                 [this](FireGraphicStore& store, OverlayStore& overlays,
                                        const FireGraphic& cue, std::function<void()> close) {
                                     cueEditors.push_back({&store, &overlays, cue});
                                     closeCueEditor = std::move(close);
                                     return standInView("FireGraphicEditor");
                                 }};
    }

    // What the cue editor slot was given, in order.
    struct CueEditorRequest {
        FireGraphicStore* store;
        OverlayStore* overlayStore;
        FireGraphic cue;
    };

    AppModelFixture f;
    ViewSettings viewSettings{f.settings};
    ClipStillCache clipStills;
    std::vector<QString> opened;
    std::vector<SceneListConfig> sceneLists;
    std::vector<WorkspaceTab> workspaceTabs;
    std::vector<CueEditorRequest> cueEditors;
    std::function<void()> closeCueEditor;
};

}  // namespace qm::test
