/*
 * Rebuilds the whole list from the Preview scene whenever the scene, the switcher's state, the
 * media names or the sources change. rows_ holds the layer ids in row order and is filled in the
 * same loop as the items, so a click can turn its row number into the id to select.
 */
#include "ui/editing/PreviewLayerList.h"

#include <algorithm>

#include "app/SourceLibrary.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/LayerSymbol.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

PreviewLayerList::PreviewLayerList(SourceLibrary& library, SwitcherEngine& switcher,
                                   QWidget* parent)
    : QListWidget(parent), library_(library), switcher_(switcher) {
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        switcher_.setSelectedLayerID(rows_.at(static_cast<std::size_t>(row(item))));
    });
    connect(&switcher_, &SwitcherEngine::previewSceneChanged, this, &PreviewLayerList::refresh);
    connect(&switcher_, &SwitcherEngine::stateChanged, this, &PreviewLayerList::refresh);
    connect(&library_, &SourceLibrary::mediaNamesChanged, this, &PreviewLayerList::refresh);
    connect(&library_, &SourceLibrary::sourcesChanged, this, &PreviewLayerList::refresh);
    refresh();
}

void PreviewLayerList::refresh() {
    // A copy, so that sorting for display leaves the scene's own order alone.
    std::vector<LayerState> layers = switcher_.previewScene().layers;
    std::stable_sort(layers.begin(), layers.end(),
                     [](const LayerState& a, const LayerState& b) { return a.zOrder > b.zOrder; });
    // Keeps the list's own signals quiet while its rows and selection are rebuilt.
    const QSignalBlocker block(this);
    clear();
    rows_.clear();
    for (const LayerState& layer : layers) {
        rows_.push_back(layer.id);
        // Passing the list as parent appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(
            QString::fromStdString(library_.displayNameForSource(layer.sourceID)), this);
        item->setIcon(symbolIcon(layerSymbol(library_.sourceWithID(layer.sourceID).get())));
        item->setSelected(switcher_.selectedLayerID() == layer.id);
    }
}

}  // namespace qm
