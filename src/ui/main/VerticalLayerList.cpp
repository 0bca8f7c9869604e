/*
 * Mirrors the layers of the switcher's preview scene as list rows, rebuilding them whenever the
 * scene, the switcher's state or the media names change. rows_ holds the layer id of each row,
 * which is how a click finds its layer.
 */
#include "ui/main/VerticalLayerList.h"

#include <algorithm>

#include "app/AppModel.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

VerticalLayerList::VerticalLayerList(AppModel& model, SwitcherEngine& switcher, QWidget* parent)
    : QListWidget(parent), model_(model), switcher_(switcher) {
    setFixedWidth(150);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // refresh fills rows_ and the items in the same order, so the row number indexes both.
        switcher_.setSelectedLayerID(rows_.at(static_cast<std::size_t>(row(item))));
    });
    connect(&switcher_, &SwitcherEngine::previewSceneChanged, this, &VerticalLayerList::refresh);
    connect(&switcher_, &SwitcherEngine::stateChanged, this, &VerticalLayerList::refresh);
    connect(&model_, &AppModel::mediaNamesChanged, this, &VerticalLayerList::refresh);
    refresh();
}

void VerticalLayerList::refresh() {
    std::vector<LayerState> layers = switcher_.previewScene().layers;
    // Highest zOrder first; the stable sort leaves equal layers in scene order.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const LayerState& a, const LayerState& b) { return a.zOrder > b.zOrder; });
    // Silences the list's own signals while its rows are cleared and selected again.
    const QSignalBlocker block(this);
    clear();
    rows_.clear();
    for (const LayerState& layer : layers) {
        rows_.push_back(layer.id);
        auto* item = new QListWidgetItem(
            QString::fromStdString(model_.displayNameForSource(layer.sourceID)), this);
        item->setSelected(switcher_.selectedLayerID() == layer.id);
    }
}

}  // namespace qm
