#include "ui/kit/SlotPlaceholder.h"

#include "ui/kit/EmptyStateView.h"

namespace qm {

QWidget* makeSlotPlaceholder(const QString& viewType) {
    auto* view = new EmptyStateView("rectangle.dashed", viewType);
    view->setObjectName(viewType);
    return view;
}

}  // namespace qm
