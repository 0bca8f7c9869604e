#pragma once

class QLayout;

namespace qm {

// Takes every item out of `layout` and deletes it with its widget.
void deleteLayoutItems(QLayout& layout);
// The same, but the widgets are hidden now and deleted at the next turn of the event loop: for a
// rebuild that one of those widgets may have started.
void deleteLayoutItemsLater(QLayout& layout);

}  // namespace qm
