/*
 * Chooses the inspector panel that fits the source behind a layer. The returned functions look the
 * source up by the layer's id when they are called, and answer null when there is nothing to show;
 * the panels they create share ownership of the source.
 */
#include "ui/inspector/SourcePanels.h"

#include "sources/ShapeSource.h"
#include "sources/Text3DSource.h"
#include "sources/TextSource.h"
#include "sources/WebBrowserSource.h"
#include "sources/WebOverlaySource.h"
#include "ui/inspector/BrowserControls.h"
#include "ui/inspector/FontFamilyPicker.h"
#include "ui/inspector/OverlayControls.h"
#include "ui/inspector/ShapeControls.h"
#include "ui/inspector/Text3DControls.h"
#include "ui/inspector/TextControls.h"

namespace qm {

namespace {

QWidget* kindPanel(const std::shared_ptr<BaseSource>& source) {
    // A cast of a null source gives null, so an id that finds nothing falls through every test to
    // the final null.
    if (auto shape = std::dynamic_pointer_cast<ShapeSource>(source))
        return new ShapeControls(std::move(shape));
    if (auto text = std::dynamic_pointer_cast<TextSource>(source))
        return new TextControls(std::move(text), FontFamilyPicker::availableFamilies());
    if (auto text = std::dynamic_pointer_cast<Text3DSource>(source))
        return new Text3DControls(std::move(text), FontFamilyPicker::availableFamilies());
    if (auto browser = std::dynamic_pointer_cast<WebBrowserSource>(source))
        return new BrowserControls(std::move(browser));
    return nullptr;
}

}  // namespace

LayerInspectorPanels sourcePanels(SourceLookup lookup, SourcesStore& sources) {
    LayerInspectorPanels panels;
    panels.sourcePanel = [lookup](const LayerState& layer) -> QWidget* {
        return kindPanel(lookup(layer.sourceID));
    };
    // The store is captured by reference and must outlive these functions and the panels they
    // create.
    panels.overlaySettings = [lookup, &sources](const LayerState& layer) -> QWidget* {
        auto overlay = std::dynamic_pointer_cast<WebOverlaySource>(lookup(layer.sourceID));
        // An overlay without parameters gets no section at all, and so no replay button either.
        if (!overlay || overlay->schema().empty()) return nullptr;
        return new OverlayControls(std::move(overlay), sources);
    };
    return panels;
}

}  // namespace qm
