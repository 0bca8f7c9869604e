#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace qm {

// Names and texts from files and other programs are shown as they are: a label that would take
// "<b>" for markup, or a menu text that would take "&" for a mnemonic, would show something else.
QLabel* makePlainLabel(const QString& text, QWidget* parent = nullptr);
QString menuText(const QString& name);
// A help tip that shows `text` as it is: a text Qt would take for markup is escaped inside a
// paragraph that keeps its blanks.
QString plainToolTip(const QString& text);

}  // namespace qm
