/*
 * Holds the sidebar's actions as free functions that keep no state: each one gets the library,
 * store or switcher it works on. Actions that change the saved scenes build a new list, hand it to
 * the store and save, or use the store's own calls. The rest add layers to a switcher, work out
 * pane sizes, or make the texts that menus and pins show.
 */
#include "ui/editing/SidebarActions.h"

#include <algorithm>
#include <set>

#include "app/LayoutController.h"
#include "app/LayoutStore.h"
#include "app/MediaFolders.h"
#include "app/SourceLibrary.h"
#include "sources/OverlayItem.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

// A missing or empty id adds nothing, so callers can pass on the result of an add that failed.
void addAsLayer(SwitcherEngine& switcher, const std::optional<std::string>& sourceID) {
    if (sourceID && !sourceID->empty()) {
        switcher.addSourceLayer(*sourceID, true);
    }
}

void addScreenCaptureLayer(SourceLibrary& library, SwitcherEngine& switcher,
                           const ScreenCaptureTarget& target) {
    addSourceAsLayer(library, switcher, &SourceLibrary::addScreenCaptureSource, target);
}

StarterPlacement overlayStarterPlacement(OverlayStarter starter) {
    switch (starter) {
        case OverlayStarter::ticker:
            return {{1, 0.1}, {0.5, 0.94}};
        case OverlayStarter::countdown:
            return {{0.5, 0.5}, {0.5, 0.5}};
        case OverlayStarter::lowerThird:
            return {{0.42, 0.16}, {0.24, 0.86}};
        case OverlayStarter::spinWheel:
            return {{0.42, 0.74}, {0.5, 0.5}};
        case OverlayStarter::diceRoll:
            return {{0.4, 0.5}, {0.5, 0.5}};
        case OverlayStarter::startingSoon:
        case OverlayStarter::brb:
        case OverlayStarter::camFrame:
        case OverlayStarter::endCard:
            break;
    }
    // The starters that break out above fill the whole canvas.
    return {{1, 1}, {0.5, 0.5}};
}

void addOverlayStarterLayer(SourceLibrary& library, SwitcherEngine& switcher,
                            OverlayStarter starter) {
    const std::optional<OverlayItem> item = library.overlayStarterHTML(starter);
    if (!item) return;
    // The source goes into the library before the layer that names it. The layer finds it by the
    // id "overlay:" plus the item's id, so that prefix must match the library's.
    library.addOverlaySource(*item);
    LayerState layer("overlay:" + item->id.toString());
    const StarterPlacement placement = overlayStarterPlacement(starter);
    layer.size = placement.size;
    layer.center = placement.center;
    switcher.addLayer(layer);
}

std::vector<std::filesystem::path> imagePickerFiles(const SourceLibrary& library) {
    const std::vector<std::filesystem::path> folders{appSupportSubfolder("Images"),
                                                     generatedFolderURL(), snapshotsFolderURL()};
    return mergeExistingFileURLs(listMediaFiles(folders, imageFileExtensions()),
                                 library.savedMediaURLs(SavedSource::Kind::image));
}

// An unknown id leaves the list as it was, but the store is still saved.
void deleteLayout(LayoutStore& store, const Uuid& id) {
    std::vector<MixerScene> layouts = store.layouts();
    std::erase_if(layouts, [&](const MixerScene& scene) { return scene.id == id; });
    store.setLayouts(std::move(layouts));
    store.save();
}

// The destination is a gap in the list as it stood before the move. With A B C D E, offsets 0 and
// 1 and destination 4, both moved scenes lie before the gap, so insertAt drops from 4 to 2; C D E
// are kept and the result is C D A B E.
void moveLayouts(LayoutStore& store, const std::vector<int>& offsets, int destination) {
    const std::vector<MixerScene>& layouts = store.layouts();
    const int count = static_cast<int>(layouts.size());
    // The set drops repeated offsets, and those outside the list are skipped. Moved scenes keep
    // their list order, whatever the order of the offsets.
    std::set<int> moving;
    for (int offset : offsets) {
        if (offset >= 0 && offset < count) {
            moving.insert(offset);
        }
    }
    std::vector<MixerScene> kept;
    std::vector<MixerScene> moved;
    int insertAt = std::clamp(destination, 0, count);
    for (int i = 0; i < count; ++i) {
        if (moving.contains(i)) {
            moved.push_back(layouts[static_cast<std::size_t>(i)]);
            // Each scene taken out from before the gap shifts it one place back; without this the
            // block would land too far down, or past the end of kept.
            insertAt -= i < destination ? 1 : 0;
        } else {
            kept.push_back(layouts[static_cast<std::size_t>(i)]);
        }
    }
    kept.insert(kept.begin() + insertAt, moved.begin(), moved.end());
    store.setLayouts(std::move(kept));
    store.save();
}

void setLayoutTransition(LayoutStore& store, SwitcherEngine& switcher, const Uuid& id,
                         const std::optional<SceneTransition>& transition) {
    store.setTransition(id, transition);
    // The switcher's Preview holds its own copy of the loaded scene, so the new transition has to
    // be set there as well.
    if (switcher.loadedLayoutID() == id) {
        MixerScene preview = switcher.previewScene();
        preview.transition = transition;
        switcher.setScene(preview, true);
    }
}

void addBlankScene(LayoutStore& store) {
    MixerScene blank;
    blank.name.clear();
    store.add(blank, "");
}

AutoSaveStatus autoSaveStatus(const LayoutStore& store, EditCanvas editing,
                              const SwitcherEngine& switcher) {
    const auto& loaded = switcher.loadedLayoutID();
    const MixerScene* scene = loaded ? store.layout(*loaded) : nullptr;
    // No scene is loaded, or the loaded id is no longer in the store: the default status is
    // returned.
    if (!scene) {
        return {};
    }
    const bool vertical = editing == EditCanvas::vertical;
    // While the vertical canvas is being edited, a scene without vertical layers gets the "will
    // save" line; otherwise it is "auto saving".
    return {vertical && !scene->verticalLayers ? AutoSaveStatus::Line::verticalWillSave
                                               : AutoSaveStatus::Line::autoSaving,
            scene->name};
}

void detachFromScene(LayoutController& layouts, EditCanvas editing, SwitcherEngine& switcher,
                     SwitcherEngine& vertical, AutoSaveStatus::Line line) {
    // Only auto saving on the horizontal canvas detaches the main switcher. Every other case
    // detaches the vertical one and pins its scratch canvas.
    if (line == AutoSaveStatus::Line::autoSaving && editing == EditCanvas::horizontal) {
        switcher.setLoadedLayoutID(std::nullopt);
        return;
    }
    vertical.setLoadedLayoutID(std::nullopt);
    layouts.setVerticalScratchPinned(true);
}

QString outputPinHelp(const QString& canvasName, bool follows) {
    return canvasName + (follows ? " output FOLLOWS scene clicks — click to pin its current look "
                                   "instead"
                                 : " output is PINNED (scene clicks won't change it) — click to "
                                   "re-arm");
}

// Turns a divider drag into a new share of the height: 0.5 of 600 plus 60 pixels is 360, or 0.6,
// before the limits apply. At a height of 1 or less the division is skipped, which also avoids
// dividing by zero.
double dragLayersFraction(double startFraction, double height, double translation) {
    const double moved = startFraction * height + translation;
    const double fraction = height <= 1 ? moved : moved / height;
    return std::clamp(fraction, kMinLayersFraction, kMaxLayersFraction);
}

// Keeps 120 pixels for this pane and, where the height allows, 120 for the rest: 600 at 0.9 would
// be 540 but is cut to 480. Below 240 this pane's minimum wins, so 200 gives 120.
double layersPaneHeight(double height, double fraction) {
    return std::max(std::min(height * fraction, std::max(height - 120, 120.0)), 120.0);
}

// Looks only at the scheme, ignoring case and outer spaces; the caller's text stays untrimmed.
bool isRTSPAddress(const QString& url) { return url.trimmed().toLower().startsWith("rtsp://"); }

QString displayMenuTitle(const CaptureDisplay& display) {
    return QString("Display %1 (%2×%3)")
        .arg(display.displayID)
        .arg(display.width)
        .arg(display.height);
}

// A window with a missing or empty title is listed by its id, so its menu row is never blank.
QString windowMenuTitle(const CaptureWindow& window) {
    return window.title && !window.title->empty() ? QString::fromStdString(*window.title)
                                                  : QString("Window %1").arg(window.windowID);
}

}  // namespace qm
