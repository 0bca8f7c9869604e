/*
 * Keeps a column of rows of which just those near the viewport have widgets. setRows and a changed
 * width lead to relayout, which computes the tops and heights and drops outdated widgets; realise
 * then makes, places and drops widgets for the current scroll position. Scrolling goes straight to
 * realise, so it costs no new measuring. live_ ties widgets to row ids, so ids must be unique: two
 * rows with one id would share a widget.
 */
#include "ui/studio/StudioLibraryList.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <set>

namespace qm {

StudioLibraryList::StudioLibraryList(Delegate delegate, QWidget* parent)
    : QScrollArea(parent), delegate_(std::move(delegate)), content_(new QWidget) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(content_);
    // Rows sit on the column's own background; setWidget turns filling on.
    content_->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void StudioLibraryList::setRows(std::vector<LibraryRow> rows, int spacing) {
    rows_ = std::move(rows);
    spacing_ = spacing;
    // No viewport has this width, so relayout measures again even if the size is unchanged.
    laidOutWidth_ = -1;
    relayout();
}

QWidget* StudioLibraryList::widgetFor(const std::string& rowID) const {
    const auto it = live_.find(rowID);
    return it != live_.end() ? it->second.widget : nullptr;
}

void StudioLibraryList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void StudioLibraryList::scrollContentsBy(int dx, int dy) {
    QScrollArea::scrollContentsBy(dx, dy);
    realise();
}

void StudioLibraryList::relayout() {
    const int width = viewport()->width();
    const int rowWidth = std::max(1, width - 2 * kPadding);
    if (width != laidOutWidth_) {
        laidOutWidth_ = width;
        tops_.clear();
        heights_.clear();
        int y = kPadding;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // Spacing goes between rows, not before the first: with padding 10, spacing 8 and
            // heights 20 and 40, the tops are 10 and 38 and the content is 88 high.
            if (i > 0) y += spacing_;
            const int height = delegate_.height(rows_[i], rowWidth);
            tops_.push_back(y);
            heights_.push_back(height);
            y += height;
        }
        const int scroll = verticalScrollBar()->value();
        // Both vectors must be full by now, since the resize can move the scroll bar and so call
        // realise, which indexes them by row.
        content_->resize(width, y + kPadding);
        // A shorter list clamps the position; an equal or longer one keeps it.
        verticalScrollBar()->setValue(scroll);
        // Rows that changed their look or left the list go; the rest move to their new place.
        std::set<std::string> current;
        for (const auto& row : rows_) current.insert(row.id);
        for (auto it = live_.begin(); it != live_.end();) {
            const auto row = std::find_if(rows_.begin(), rows_.end(),
                                          [&](const LibraryRow& r) { return r.id == it->first; });
            if (row == rows_.end() || delegate_.look(*row) != it->second.look)
                drop(it++);
            else
                ++it;
        }
    }
    realise();
}

// Hidden at once but deleted from the event loop, so a widget whose own handler is still running
// stays valid until it returns.
void StudioLibraryList::drop(std::map<std::string, Live>::iterator it) {
    it->second.widget->hide();
    it->second.widget->deleteLater();
    live_.erase(it);
    ++dropped_;
}

// The band reaches one screen above and below the visible part: at scroll 1000 with a viewport of
// 400 it runs from 600 to 1800.
void StudioLibraryList::realise() {
    const int screen = std::max(1, viewport()->height());
    const int top = verticalScrollBar()->value() - screen;
    const int bottom = verticalScrollBar()->value() + 2 * screen;
    const int rowWidth = std::max(1, laidOutWidth_ - 2 * kPadding);
    std::set<std::string> wanted;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (tops_[i] + heights_[i] < top || tops_[i] > bottom) continue;
        const LibraryRow& row = rows_[i];
        wanted.insert(row.id);
        auto it = live_.find(row.id);
        if (it == live_.end()) {
            QWidget* widget = delegate_.make(row);
            widget->setParent(content_);
            // The look is stored at creation, as the state that relayout later compares against.
            it = live_.emplace(row.id, Live{widget, delegate_.look(row)}).first;
            ++made_;
        }
        it->second.widget->setGeometry(kPadding, tops_[i], rowWidth, heights_[i]);
        it->second.widget->show();
    }
    for (auto it = live_.begin(); it != live_.end();) {
        if (wanted.contains(it->first))
            ++it;
        else
            drop(it++);
    }
}

}  // namespace qm
