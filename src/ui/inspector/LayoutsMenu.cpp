/*
 * Fills a layout's context menu and its transition submenu from the closures the config holds.
 * Each action carries its own copies of the layout's id and of the closure it calls, so it does
 * not depend on the layout or the config still being there when it is chosen.
 */
#include "ui/inspector/LayoutsMenu.h"

#include <QMenu>

#include "ui/kit/PlainText.h"

namespace qm {

const std::vector<BuiltInSceneTransition> kBuiltInSceneTransitions = {
    {"Cut", "cut", 0.5},
    {"Crossfade", "crossfade", 0.5},
    {"Slide", "slide", 0.5},
    {"Shrink to Corner", "shrinkToCorner", 0.8},
    {"Match Move", "matchMove", 0.6},
};

namespace {

QString marked(const QString& label, bool mark) {
    return mark ? QStringLiteral("✓ ") + label : label;
}

// Runs only when onSetTransition is given, so the actions call it unchecked.
void fillTransitionMenu(QMenu& menu, const MixerScene& layout, const SceneListConfig& config) {
    const Uuid id = layout.id;
    const auto set = config.onSetTransition;
    const std::optional<SceneTransition>& current = layout.transition;
    // A layout without a transition of its own follows the global one, and choosing this entry
    // sends nullopt to return to that.
    menu.addAction(marked(QStringLiteral("Default (global)"), !current),
                   [set, id] { set(id, std::nullopt); });
    menu.addSeparator();
    for (const auto& builtIn : kBuiltInSceneTransitions) {
        // The duration is not compared: a crossfade of 2 seconds still marks Crossfade, and
        // choosing that entry sets it to 0.5. With a custom id the kind does not count.
        const bool mark = current && !current->customID && current->kind == builtIn.kind;
        SceneTransition transition;
        transition.kind = builtIn.kind;
        transition.duration = builtIn.duration;
        menu.addAction(marked(QString::fromLatin1(builtIn.label), mark),
                       [set, id, transition] { set(id, transition); });
    }
    if (config.customTransitions.empty()) return;
    menu.addSeparator();
    for (const auto& custom : config.customTransitions) {
        const bool mark = current && current->customID == custom.id;
        SceneTransition transition;
        transition.customID = custom.id;
        transition.duration = custom.duration;
        menu.addAction(marked(menuText(QString::fromStdString(custom.name)), mark),
                       [set, id, transition] { set(id, transition); });
    }
}

}  // namespace

bool hasVerticalDesign(const MixerScene& layout) { return layout.verticalLayers.has_value(); }

// An empty layer list is not enough: without vertical layers the result is false.
bool isVerticalOnly(const MixerScene& layout) {
    return layout.layers.empty() && hasVerticalDesign(layout);
}

void fillLayoutMenu(QMenu& menu, const MixerScene& layout, const SceneListConfig& config,
                    const std::function<void()>& startRename) {
    const Uuid id = layout.id;
    menu.addAction(QStringLiteral("Rename…"), startRename);
    if (config.onDuplicate)
        menu.addAction(QStringLiteral("Duplicate"), [f = config.onDuplicate, id] { f(id); });
    if (config.onSetTransition) {
        QMenu* transitions = menu.addMenu(QStringLiteral("Transition into this scene"));
        fillTransitionMenu(*transitions, layout, config);
    }
    if (config.onCreateVertical && !hasVerticalDesign(layout))
        menu.addAction(QStringLiteral("Add 9:16 design (from current vertical canvas)"),
                       [f = config.onCreateVertical, id] { f(id); });
    // A layout with nothing but its 9:16 design does not get this entry, as removing the design
    // would leave it with no layers at all.
    if (config.onRemoveVertical && hasVerticalDesign(layout) && !layout.layers.empty())
        menu.addAction(QStringLiteral("Remove 9:16 design"),
                       [f = config.onRemoveVertical, id] { f(id); });
    menu.addAction(QStringLiteral("Delete"), [f = config.onDelete, id] {
        if (f) f(id);
    });
}

}  // namespace qm
