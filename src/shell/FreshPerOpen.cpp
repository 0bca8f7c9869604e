#include "shell/FreshPerOpen.h"

#include <QShowEvent>
#include <QVBoxLayout>

namespace qm {

FreshPerOpen::FreshPerOpen(ContentFactory content, QWidget* parent)
    : QWidget(parent), makeContent_(std::move(content)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
}

void FreshPerOpen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows (a window un-minimised) keep what is on screen.
    if (event->spontaneous() && content_) {
        return;
    }
    delete content_;
    ++generation_;
    content_ = makeContent_();
    layout()->addWidget(content_);
}

}  // namespace qm
