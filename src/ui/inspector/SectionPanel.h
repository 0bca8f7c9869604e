#pragma once

#include <QString>

#include "ui/kit/Theme.h"

class QLabel;
class QWidget;

namespace qm {

// One section of the inspector's form: a rounded panel with its header in the headline style
// above `content`.
QWidget* sectionPanel(const QString& title, QWidget* content);

// A wrapped help line in the callout style.
QLabel* note(const QString& text, Foreground style = Foreground::tertiary);

}  // namespace qm
