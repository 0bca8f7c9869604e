#pragma once

#include <QFrame>

class QAbstractButton;

namespace qm {

// A popover of the rail: a frameless popup below its button holding `content`; a click outside
// closes it, and it deletes itself on closing.
QFrame* showRailPopup(QAbstractButton& anchor, QWidget* content);

}  // namespace qm
