#pragma once

#include <QFrame>
#include <QRect>
#include <QSize>

class QAbstractButton;

namespace qm {

// Where a popup of `size` goes for a button at `button` (both in screen coordinates) so that it
// stays inside `available`: below the button, else above it, else over it as far into the screen
// as it needs; left-aligned with the button unless that runs off a side; never larger than
// `available`.
QRect railPopupGeometry(const QRect& button, const QSize& size, const QRect& available);

// A popover of the rail: a frameless popup below its button (or above it where the screen ends)
// holding `content`, which scrolls when the screen is too small for it; a click outside closes
// it, and it deletes itself on closing.
QFrame* showRailPopup(QAbstractButton& anchor, QWidget* content);

}  // namespace qm
