/*
 * Builds an empty-state page and marks it with a dynamic property, by which it is recognised later
 * without a class of its own.
 */
#include "ui/kit/SlotPlaceholder.h"

#include "ui/kit/EmptyStateView.h"

namespace qm {

namespace {
constexpr const char* kPlaceholderProperty = "qmSlotPlaceholder";
}  // namespace

QWidget* makeSlotPlaceholder(const QString& viewType) {
    auto* view = new EmptyStateView("rectangle.dashed", viewType);
    view->setObjectName(viewType);
    view->setProperty(kPlaceholderProperty, true);
    return view;
}

// A widget that never got the property returns an invalid variant, which reads as false.
bool isSlotPlaceholder(const QWidget& view) { return view.property(kPlaceholderProperty).toBool(); }

}  // namespace qm
