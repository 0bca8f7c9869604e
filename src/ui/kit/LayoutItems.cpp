/*
 * Empties a layout by taking its first item until none is left. Widget and item are deleted
 * separately, because a layout item does not own its widget.
 */
#include "ui/kit/LayoutItems.h"

#include <QLayout>
#include <QWidget>

namespace qm {

void deleteLayoutItems(QLayout& layout) {
    while (auto* item = layout.takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void deleteLayoutItemsLater(QLayout& layout) {
    while (auto* item = layout.takeAt(0)) {
        if (auto* widget = item->widget()) {
            // Until its deletion the widget would otherwise stay visible among the rebuilt
            // content.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace qm
