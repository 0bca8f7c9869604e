/*
 * Writes edits on the main and vertical canvases back to the layouts loaded on them. Each preview
 * change starts a debounced save, while a change in the list of layer ids is saved at once. Both
 * paths go through writeLoadedLayout and do nothing without a loaded layout id. The same
 * subscriptions let the vertical canvas take over the main canvas's layout, and layout store
 * changes rebuild the thumbnail scenes.
 */
#include "app/AppModel.h"
#include "app/LayoutMigrations.h"
#include "app/LayoutStore.h"
#include "base/AppPaths.h"
#include "control/deck/DeckStore.h"
#include "render/CompositorEngine.h"
#include "switcher/SwitcherEngine.h"

// Keeping the saved layouts in step with the canvases, the show switch and the layout
// thumbnails.

namespace qm {

namespace {
constexpr double kLayoutAutosaveDebounce = 0.2;

// The ids keep their layer order, so adding, removing or reordering layers counts as a structure
// change, while moving or resizing one does not.
std::vector<Uuid> layerStructure(const MixerScene& scene) {
    std::vector<Uuid> ids;
    for (const auto& layer : scene.layers) ids.push_back(layer.id);
    return ids;
}
}  // namespace

// Step C13.
void AppModel::runMigrations() {
    std::vector<Uuid> decks;
    for (const auto& deck : deckStore_->decks()) decks.push_back(deck.id);
    runOneTimeLayoutMigrations(applicationSupportDirectory(), decks, env_.settings);
    // Comes after the migrations, as it switches the layout store to the active deck's file.
    bindLayoutsToActiveDeck();
}

// Step E2.
void AppModel::installLayoutSubscriptions() {
    connect(layoutStore_.get(), &LayoutStore::layoutsChanged, this,
            &AppModel::updateLayoutThumbnails);
    updateLayoutThumbnails();

    // The callback looks up the layout id and the scene when it fires, not when it was triggered,
    // so a delayed save pairs the layout then loaded with the scene then in preview.
    mainLayoutAutosave_ = std::make_unique<Debouncer>(env_.mainQueue, kLayoutAutosaveDebounce,
                                                      [this] { autosaveLoadedLayout(*switcher_); });
    verticalLayoutAutosave_ =
        std::make_unique<Debouncer>(env_.mainQueue, kLayoutAutosaveDebounce,
                                    [this] { autosaveLoadedLayout(*verticalSwitcher_); });

    connect(switcher_.get(), &SwitcherEngine::previewSceneChanged, this,
            [debouncer = mainLayoutAutosave_.get()] { debouncer->trigger(); });
    auto mainStructure = [this] { saveOnLayerStructureChange(*switcher_, lastLayerStructure_); };
    connect(switcher_.get(), &SwitcherEngine::previewSceneChanged, this, mainStructure);
    mainLayoutAutosave_->trigger();
    // Called once by hand to record the starting structure. If a layout is already loaded and its
    // ids differ from the recorded ones, this also saves it.
    mainStructure();
    switcher_->onLeavingLoadedLayout =
        lifetime_.guard([this](const Uuid& id, const MixerScene& scene) {
            layoutStore_->updateContent(id, scene);
        });

    // Connected before the two save handlers because Qt calls slots in connection order: a layout
    // id adopted here is already set when the structure check runs for the same change.
    connect(verticalSwitcher_.get(), &SwitcherEngine::previewSceneChanged, this,
            &AppModel::adoptMainLoadedLayout);
    connect(verticalSwitcher_.get(), &SwitcherEngine::previewSceneChanged, this,
            [debouncer = verticalLayoutAutosave_.get()] { debouncer->trigger(); });
    auto verticalStructure = [this] {
        saveOnLayerStructureChange(*verticalSwitcher_, lastVerticalLayerStructure_);
    };
    connect(verticalSwitcher_.get(), &SwitcherEngine::previewSceneChanged, this, verticalStructure);
    verticalLayoutAutosave_->trigger();
    verticalStructure();
    verticalSwitcher_->onLeavingLoadedLayout =
        lifetime_.guard([this](const Uuid& id, const MixerScene& scene) {
            layoutStore_->setVerticalDesign(id, scene);
        });
}

void AppModel::updateLayoutThumbnails() {
    std::unordered_map<Uuid, MixerScene> horizontal, vertical;
    for (const auto& layout : layoutStore_->layouts()) {
        // A layout goes into one map only. One with main layers gets a horizontal thumbnail even
        // if it also has a vertical design; the vertical scene is used just when the main layers
        // are empty.
        if (!layout.layers.empty()) {
            horizontal[layout.id] = layout;
        } else if (auto scene = layout.verticalScene()) {
            vertical[layout.id] = std::move(*scene);
        }
    }
    engine_->setAuxScenes(std::move(horizontal));
    engine_->setVerticalAuxScenes(std::move(vertical));
}

void AppModel::autosaveLoadedLayout(SwitcherEngine& switcher) {
    if (const auto id = switcher.loadedLayoutID())
        writeLoadedLayout(switcher, *id, switcher.previewScene());
}

void AppModel::saveOnLayerStructureChange(SwitcherEngine& switcher, std::vector<Uuid>& last) {
    auto ids = layerStructure(switcher.previewScene());
    // Layer ids [A, B] becoming [B, A] are written immediately, but a changed property of A waits
    // for the debounced save.
    if (switcher.loadedLayoutID() && ids != last)
        writeLoadedLayout(switcher, *switcher.loadedLayoutID(), switcher.previewScene());
    // Updated even when nothing was saved, so edits made without a loaded layout are not mistaken
    // for a change later.
    last = std::move(ids);
}

void AppModel::adoptMainLoadedLayout() {
    // Adoption happens only while the vertical canvas is being edited and is not pinned as a
    // scratch canvas.
    if (settings_->editCanvas() != EditCanvas::vertical || verticalScratchPinned_) return;
    // A layout already loaded on the vertical canvas is kept.
    if (verticalSwitcher_->loadedLayoutID()) return;
    const auto mainLayout = switcher_->loadedLayoutID();
    // The main canvas may hold an id that the store no longer has; such an id is not passed on.
    if (!mainLayout || !layoutStore_->layout(*mainLayout)) return;
    verticalSwitcher_->setLoadedLayoutID(mainLayout);
}

}  // namespace qm
