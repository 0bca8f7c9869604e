/*
 * Shows the store's tabs as a row of buttons over a stack of web pages, one page for each tab id.
 * The view changes nothing itself: clicks go to the store, whose signals come back to rebuild the
 * row and pages or to switch the page on show. Pages are kept across rebuilds for as long as their
 * tab is listed, and an empty store shows a hint in place of the stack.
 */
#include "shell/chat/ChatDockView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "shell/chat/AddChatSheet.h"
#include "shell/chat/ChatDockStore.h"
#include "shell/chat/ChatTabButton.h"
#include "shell/chat/ChatTabRow.h"
#include "shell/chat/ChatWebView.h"
#include "ui/kit/EmptyStateView.h"
#include "ui/kit/SymbolIcon.h"

namespace qm {

namespace {

QToolButton* stripButton(const char* symbol, const QString& toolTip) {
    auto* button = new QToolButton;
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    // As on a tool bar: focus would draw the flat button raised.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

ChatDockView::ChatDockView(ChatDockStore& store, ChatWebProfile& profile, QWidget* parent)
    : QWidget(parent), store_(store), profile_(profile) {
    setMinimumSize(kMinWidth, kMinHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(8, 8, 8, 8);
    strip->setSpacing(6);
    row_ = new ChatTabRow;
    add_ = stripButton("plus.circle", QStringLiteral("Add a chat"));
    reload_ = stripButton("arrow.clockwise", QStringLiteral("Reload current chat"));
    strip->addWidget(row_);
    strip->addWidget(add_);
    strip->addStretch(1);
    strip->addWidget(reload_);
    column->addLayout(strip);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 30);"));
    column->addWidget(line);

    empty_ = new EmptyStateView(
        "bubble.left.and.bubble.right", QStringLiteral("No chats yet."),
        QStringLiteral("Add your Twitch channel (just the name), a Kick channel, a YouTube live "
                       "URL, or any chat page. Log in once — sessions persist."));
    pages_ = new QStackedWidget;
    column->addWidget(empty_, 1, Qt::AlignVCenter);
    column->addWidget(pages_, 1);

    connect(add_, &QToolButton::clicked, this, [this] { presentAddSheet(); });
    connect(reload_, &QToolButton::clicked, this, &ChatDockView::reloadCurrent);
    connect(&store_, &ChatDockStore::tabsChanged, this, &ChatDockView::showTabs);
    connect(&store_, &ChatDockStore::selectionChanged, this, &ChatDockView::showSelection);
    // The store may have loaded its tabs before this view existed, so the first fill cannot wait
    // for a signal.
    showTabs();
}

AddChatSheet* ChatDockView::presentAddSheet() {
    auto* sheet = new AddChatSheet(store_, this);
    // Each showing makes a new sheet, which deletes itself on closing; the returned pointer is
    // good only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void ChatDockView::reloadCurrent() {
    if (ChatWebView* shown = shownWebView()) shown->reload();
}

ChatWebView* ChatDockView::webView(const Uuid& id) const {
    const auto found = views_.find(id);
    return found == views_.end() ? nullptr : found->second;
}

ChatWebView* ChatDockView::shownWebView() const {
    const auto& selected = store_.selectedID();
    // Null when nothing is selected, when there are no tabs, or when the selected id has no page,
    // which the store does not rule out.
    return selected && !store_.tabs().empty() ? webView(*selected) : nullptr;
}

const std::vector<ChatTabButton*>& ChatDockView::tabButtons() const { return row_->buttons(); }

void ChatDockView::showTabs() {
    std::vector<ChatTabButton*> buttons;
    std::set<Uuid> listed;
    for (const ChatTab& tab : store_.tabs()) {
        auto* button = new ChatTabButton(tab, tab.id == store_.selectedID());
        // The callbacks keep a copy of the id, since the tab they came from may move or vanish
        // when the store's list changes.
        const Uuid id = tab.id;
        connect(button, &ChatTabButton::pressed, this, [this, id] { store_.setSelectedID(id); });
        // Removing a tab comes back into showTabs, which replaces the row's buttons. Queuing lets
        // the button finish its own signal first. Selecting only restyles the buttons, so it can
        // run at once.
        connect(
            button, &ChatTabButton::removeRequested, this, [this, id] { store_.remove(id); },
            Qt::QueuedConnection);
        buttons.push_back(button);

        // Tabs that share an id get a button each but one page between them. An id that already
        // has a page keeps it, so adding a tab does not load the other chats again; a changed
        // address under the same id would not be picked up either.
        if (!listed.insert(id).second || views_.contains(id)) continue;
        auto* view = new ChatWebView(profile_, tab.urlString);
        views_.emplace(id, view);
        pages_->addWidget(view);
    }
    row_->setButtons(std::move(buttons));
    // Drops the pages whose tab has gone. The page leaves the stack before it is deleted, and
    // erase gives the next position, so the loop steps forward itself only for pages it keeps.
    for (auto it = views_.begin(); it != views_.end();) {
        if (listed.contains(it->first)) {
            ++it;
            continue;
        }
        pages_->removeWidget(it->second);
        delete it->second;
        it = views_.erase(it);
    }
    const bool none = store_.tabs().empty();
    row_->setVisible(!none);
    empty_->setVisible(none);
    pages_->setVisible(!none);
    // Runs after the new buttons are in the row, because it marks those. When a tab is added the
    // old selection is still in force here; the store's selectionChanged then brings the new page
    // forward.
    showSelection();
}

void ChatDockView::showSelection() {
    const auto& selected = store_.selectedID();
    for (ChatTabButton* button : row_->buttons()) button->setSelected(button->tab().id == selected);
    // Without a page for the selection the stack is left as it is. This happens briefly while the
    // selected tab is being removed, until the store picks another.
    if (ChatWebView* shown = shownWebView()) pages_->setCurrentWidget(shown);
}

}  // namespace qm
