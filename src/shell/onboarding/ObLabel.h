#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace qm {

// A plain-text label of the guide in its own colour; `wraps` lets it grow over more lines.
QLabel* makeObLabel(const QString& text, const QFont& font, const QColor& color,
                    bool wraps = false);
// Recolours an existing label the same way.
void setObLabelColor(QLabel& label, const QColor& color);

}  // namespace qm
