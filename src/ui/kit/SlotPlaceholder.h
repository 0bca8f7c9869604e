#pragma once

#include <QString>

class QWidget;

namespace qm {

// What a slot shows until its view exists: an empty page named after the view's type (also its
// object name, which is how tests find it).
QWidget* makeSlotPlaceholder(const QString& viewType);

// Whether `view` is such a placeholder: it has no controls, so nothing may wait on it.
bool isSlotPlaceholder(const QWidget& view);

}  // namespace qm
