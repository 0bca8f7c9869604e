#pragma once

#include <QMenu>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ModelSettings.h"
#include "app/OverlayStarters.h"
#include "base/Geometry.h"
#include "base/Uuid.h"
#include "scene/SceneTransition.h"
#include "sources/ScreenCaptureTarget.h"
#include "ui/kit/PlainText.h"

namespace qm {

class LayoutController;
class LayoutStore;
class SourceLibrary;
class SwitcherEngine;

// What the sidebar's controls do, as plain functions over the collaborators they act on, the
// sidebar's switcher and the layout store, so that every action can be driven without its widget.

// The last step of every add: a new layer for the source on top of Preview, selected. A source
// that could not be made (no id) adds nothing.
void addAsLayer(SwitcherEngine& switcher, const std::optional<std::string>& sourceID);

// `operation` is the adding operation of `adder` (the source library, or the NDI controller).
template <class Adder, class Operation, class Argument>
void addSourceAsLayer(Adder& adder, SwitcherEngine& switcher, Operation operation,
                      Argument&& argument) {
    addAsLayer(switcher, std::invoke(operation, adder, std::forward<Argument>(argument)));
}

template <class Adder, class Operation>
void addSourceAsLayerNoArgument(Adder& adder, SwitcherEngine& switcher, Operation operation) {
    addAsLayer(switcher, std::invoke(operation, adder));
}

void addScreenCaptureLayer(SourceLibrary& library, SwitcherEngine& switcher,
                           const ScreenCaptureTarget& target);

// Where a starter's layer goes, in canvas fractions.
struct StarterPlacement {
    Size size;
    Point center;
};
StarterPlacement overlayStarterPlacement(OverlayStarter starter);
// Stores the starter as an overlay, adds it as a source and a layer placed for it on the edited
// canvas's Preview (`switcher`); nothing when the store could not write the page.
void addOverlayStarterLayer(SourceLibrary& library, SwitcherEngine& switcher,
                            OverlayStarter starter);

// What the image picker offers: the images of the images, generated-media and snapshots folders,
// newest first, then those of the saved still sources, each once and only while it exists.
std::vector<std::filesystem::path> imagePickerFiles(const SourceLibrary& library);

// Scene list.
void deleteLayout(LayoutStore& store, const Uuid& id);
// Moves the scenes at `offsets` so that they land before the scene that was at `destination`.
void moveLayouts(LayoutStore& store, const std::vector<int>& offsets, int destination);
// Also gives the switcher's Preview the transition when it edits that scene.
void setLayoutTransition(LayoutStore& store, SwitcherEngine& switcher, const Uuid& id,
                         const std::optional<SceneTransition>& transition);
void addBlankScene(LayoutStore& store);

// The auto-save status line.
struct AutoSaveStatus {
    enum class Line { scratch, autoSaving, verticalWillSave };
    Line line = Line::scratch;
    std::string sceneName;
};
AutoSaveStatus autoSaveStatus(const LayoutStore& store, EditCanvas editing,
                              const SwitcherEngine& switcher);
// The detach button beside a line naming a scene; `vertical` is the 9:16 canvas's switcher.
void detachFromScene(LayoutController& layouts, EditCanvas editing, SwitcherEngine& switcher,
                     SwitcherEngine& vertical, AutoSaveStatus::Line line);

// The 16:9 and 9:16 output pins.
QString outputPinHelp(const QString& canvasName, bool follows);

// The split between the layers and the scenes pane.
inline constexpr double kMinLayersFraction = 0.15;
inline constexpr double kMaxLayersFraction = 0.85;
double dragLayersFraction(double startFraction, double height, double translation);
double layersPaneHeight(double height, double fraction);

// The add menus' device lists: a submenu of one entry per item, or an inert text when there is
// none. Titles are shown as they are (a "&" in a window title is no mnemonic).
template <class Items, class TitleOf, class Pick>
void addListMenu(QMenu& menu, const QString& title, const Items& items, const QString& emptyText,
                 TitleOf titleOf, Pick pick) {
    QMenu* submenu = menu.addMenu(title);
    if (std::empty(items)) submenu->addAction(emptyText)->setEnabled(false);
    for (const auto& item : items)
        submenu->addAction(menuText(titleOf(item)), &menu, [pick, item] { pick(item); });
}
// "Display 2 (1920×1080)"; a window's title, or "Window 1234" without one.
QString displayMenuTitle(const CaptureDisplay& display);
QString windowMenuTitle(const CaptureWindow& window);

// The address the IP camera sheet accepts.
bool isRTSPAddress(const QString& url);

}  // namespace qm
