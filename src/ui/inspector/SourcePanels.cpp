#include "ui/inspector/SourcePanels.h"

#include "sources/ShapeSource.h"
#include "sources/Text3DSource.h"
#include "sources/TextSource.h"
#include "ui/inspector/FontFamilyPicker.h"
#include "ui/inspector/ShapeControls.h"
#include "ui/inspector/Text3DControls.h"
#include "ui/inspector/TextControls.h"

namespace qm {

namespace {

QWidget* kindPanel(const std::shared_ptr<BaseSource>& source) {
    if (auto shape = std::dynamic_pointer_cast<ShapeSource>(source))
        return new ShapeControls(std::move(shape));
    if (auto text = std::dynamic_pointer_cast<TextSource>(source))
        return new TextControls(std::move(text), FontFamilyPicker::availableFamilies());
    if (auto text = std::dynamic_pointer_cast<Text3DSource>(source))
        return new Text3DControls(std::move(text), FontFamilyPicker::availableFamilies());
    return nullptr;
}

}  // namespace

LayerInspectorPanels sourcePanels(SourceLookup lookup) {
    LayerInspectorPanels panels;
    panels.sourcePanel = [lookup](const LayerState& layer) -> QWidget* {
        return kindPanel(lookup(layer.sourceID));
    };
    return panels;
}

}  // namespace qm
