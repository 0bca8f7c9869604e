#pragma once

#include <QColor>

class QApplication;
class QWidget;

namespace qm {

// The named colours views use for status, tints and indicators.
enum class ThemeColor { red, orange, yellow, green, teal, blue, purple, grey, accent };

// The hierarchical foregrounds: primary text, secondary for hints and read-outs, tertiary for
// the quietest lines. White at fixed opacities over the dark background.
enum class Foreground { primary, secondary, tertiary };

QColor themeColor(ThemeColor color);
QColor foregroundColor(Foreground style);

// `color` at `alpha` (0–1), whatever its own alpha.
QColor withAlpha(QColor color, double alpha);
// `color` with its own alpha scaled by `opacity` (0–1).
QColor withOpacity(QColor color, double opacity);

// Fusion with the dark palette, for the whole application.
void applyDarkTheme(QApplication& app);

// Draws the widget's text (labels, buttons) in `color`.
void setTextColor(QWidget& widget, const QColor& color);
void setForeground(QWidget& widget, Foreground style);
// The widget and its children look the same whether or not their window is active.
void keepActiveAppearance(QWidget& widget);

}  // namespace qm
