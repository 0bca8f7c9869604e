/*
 * Places the tab buttons by hand, with no Qt layout behind them. New buttons, a resize and a
 * button's changed size hint all end in layOut, which picks the gap, collects the wanted widths
 * and lets sharedWidths cut them to fit. Size hints flow the other way, from the buttons up to
 * whatever layout holds the row.
 */
#include "shell/chat/ChatTabRow.h"

#include <QEvent>
#include <algorithm>
#include <numeric>

#include "shell/chat/ChatTabButton.h"

namespace qm {

std::vector<int> sharedWidths(const std::vector<int>& wanted, int available) {
    const int total = std::accumulate(wanted.begin(), wanted.end(), 0);
    if (total <= available) return wanted;
    // The cap that, applied to every button, makes the widths add up to what is available.
    std::vector<int> sorted = wanted;
    std::sort(sorted.begin(), sorted.end());
    int left = std::max(available, 0);
    int cap = 0;
    // Walks from the narrowest up, granting widths in full while the rest could have as much. With
    // 100, 40 and 80 wanted and 180 available, 40 is granted, leaving 140 for two; 80 each is too
    // much, so the cap is 70 and the result is 70, 40, 70.
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const int remaining = int(sorted.size() - i);
        if (sorted[i] * remaining > left) {
            // Rounds down, so the widths may fall a few pixels short of the space but do not
            // exceed it.
            cap = left / remaining;
            break;
        }
        left -= sorted[i];
    }
    std::vector<int> widths;
    widths.reserve(wanted.size());
    for (const int width : wanted) widths.push_back(std::min(width, cap));
    return widths;
}

ChatTabRow::ChatTabRow(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ChatTabRow::setButtons(std::vector<ChatTabButton*> buttons) {
    for (ChatTabButton* button : buttons_) delete button;
    buttons_ = std::move(buttons);
    for (ChatTabButton* button : buttons_) {
        // Changing the parent hides a widget, so each button has to be shown again afterwards.
        button->setParent(this);
        button->show();
    }
    updateGeometry();
    // Called directly because a row whose own size stays the same gets no resize event, and the
    // new buttons would be left unplaced.
    layOut();
}

QSize ChatTabRow::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const ChatTabButton* button : buttons_) {
        const QSize hint = button->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
    }
    if (!buttons_.empty()) width += kSpacing * int(buttons_.size() - 1);
    return {width, height};
}

// Zero width lets the window shrink below what the names want; layOut then squeezes the buttons.
QSize ChatTabRow::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ChatTabRow::resizeEvent(QResizeEvent*) { layOut(); }

bool ChatTabRow::event(QEvent* event) {
    // With no layout on the row, Qt posts this event to it when a visible button calls
    // updateGeometry, as ChatTabButton::setSelected does.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        layOut();
        return true;
    }
    return QWidget::event(event);
}

void ChatTabRow::layOut() {
    if (buttons_.empty()) return;
    const int count = int(buttons_.size());
    // Gaps narrow only once the pills are down to their thinnest.
    const int thinnest = buttons_.front()->minimumSizeHint().width();
    // A single button has no gap, which also avoids dividing by zero. Ten pills at least 12 wide
    // in a row of 147 leave 27 for nine gaps, so each gap is 3 instead of 6.
    const int spacing =
        count == 1 ? 0 : std::clamp((width() - count * thinnest) / (count - 1), 0, kSpacing);
    std::vector<int> wanted;
    for (const ChatTabButton* button : buttons_) wanted.push_back(button->sizeHint().width());
    const std::vector<int> widths = sharedWidths(wanted, width() - spacing * (count - 1));
    int x = 0;
    for (int i = 0; i < count; ++i) {
        buttons_[std::size_t(i)]->setGeometry(x, 0, widths[std::size_t(i)], height());
        x += widths[std::size_t(i)] + spacing;
    }
}

}  // namespace qm
