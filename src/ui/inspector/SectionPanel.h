#pragma once

#include <QString>

#include "ui/kit/Theme.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace qm {

// One section of the inspector's form: a rounded panel with its header in the headline style
// above `content`.
QWidget* sectionPanel(const QString& title, QWidget* content);

// The rows of a section's content on `owner`, 6 pixels apart.
QVBoxLayout* formColumn(QWidget* owner);

// `label` in the sliders' label width before `control`, which takes the rest of the row.
QHBoxLayout* labelledRow(const QString& label, QWidget* control);

// A wrapped help line in the callout style.
QLabel* note(const QString& text, Foreground style = Foreground::tertiary);

}  // namespace qm
