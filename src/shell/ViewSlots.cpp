#include "shell/ViewSlots.h"

#include <QVBoxLayout>

#include "app/AppModel.h"
#include "shell/settings/SettingsView.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/panels/AISetupPanel.h"

namespace qm {

namespace {

// A scene list that is not there yet.
class PlaceholderSceneList : public SceneListView {
  public:
    PlaceholderSceneList() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(makeSlotPlaceholder("LayoutsGridView"));
    }
    void setConfig(const SceneListConfig&) override {}
};

}  // namespace

ViewSlots placeholderSlots() {
    return ViewSlots{
        [](AppModel&) { return makeSlotPlaceholder("MediaStudioView"); },
        [](AppModel&) { return makeSlotPlaceholder("ChatDockView"); },
        [](AppModel& model, SettingsContext context) -> QWidget* {
            return new SettingsView(model, std::move(context));
        },
        [](const SceneListConfig&) -> SceneListView* { return new PlaceholderSceneList; },
        [](WorkspaceTab) { return makeSlotPlaceholder("WorkspaceColumn"); },
        {},
        [](FireGraphicStore&, OverlayStore&, const FireGraphic&, std::function<void()>) {
            return makeSlotPlaceholder("FireGraphicEditor");
        },
        [](AppModel& model) -> QWidget* { return new AISetupPanel(model.ai(), model.aiUsage()); },
    };
}

}  // namespace qm
