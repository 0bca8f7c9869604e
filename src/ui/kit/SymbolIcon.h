#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <optional>
#include <string_view>

namespace qm {

// An icon of the symbol table, drawn in each mode's foreground colour of the application palette
// (or in `tint`, faded when disabled). Unknown names show the fallback icon.
QIcon symbolIcon(std::string_view symbol, std::optional<QColor> tint = std::nullopt);

// The symbol `size` pixels square in `color`; rendered once per (symbol, size, colour).
// Main thread only.
QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& color,
                     qreal devicePixelRatio = 1.0);

}  // namespace qm
