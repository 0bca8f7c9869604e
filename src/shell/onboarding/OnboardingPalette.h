#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace qm {

// The guide's own fixed colours, the same under every desktop theme.
QColor obBackdrop();
QColor obSurface();
QColor obRaised();
QColor obWell();
QColor obAccent();
QColor obText();
QColor obMuted();
// The primary button's label and the two ends of its gradient.
QColor obPrimaryLabel();
QColor obPrimaryTop();
QColor obPrimaryBottom();

// `color` as a style-sheet colour, "rgba(r, g, b, a)".
QString obStyleColor(const QColor& color);

// The guide's fonts by pixel size; `mono` is the monospaced design.
QFont obFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont obMonoFont(int pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace qm
