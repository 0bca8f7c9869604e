/*
 * Hosts a FilterEditor in a Qt popup window that deletes itself once closed. Either way of closing
 * ends in hideEvent, where the quiet flag decides whether the owner's callback runs.
 */
#include "ui/mixer/FilterPopover.h"

#include <QVBoxLayout>

#include "ui/mixer/FilterEditor.h"

namespace qm {

FilterPopover::FilterPopover(AudioMixerEngine& engine, const std::string& channelID,
                             const Uuid& filterID, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      filterID_(filterID),
      editor_(new FilterEditor(engine, channelID, filterID, this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor_);
}

void FilterPopover::closeQuietly() {
    // Set before close(), because hiding calls hideEvent before close() returns.
    quiet_ = true;
    close();
}

void FilterPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!quiet_ && onDismissed) onDismissed();
}

}  // namespace qm
