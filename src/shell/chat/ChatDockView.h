#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

#include "base/Uuid.h"

class QStackedWidget;
class QToolButton;

namespace qm {

class AddChatSheet;
class ChatDockStore;
class ChatTabButton;
class ChatTabRow;
class ChatWebProfile;
class ChatWebView;
class EmptyStateView;

// The Chat window's content: a strip of the store's tabs with add and reload, over one live page
// per tab. Every page stays loaded while hidden; switching tabs only shows another one.
class ChatDockView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMinWidth = 340;
    static constexpr int kMinHeight = 480;

    ChatDockView(ChatDockStore& store, ChatWebProfile& profile, QWidget* parent = nullptr);

    // Opens the add-chat sheet over the window, a new one each time.
    AddChatSheet* presentAddSheet();
    // Reloads the page on show, and only that one.
    void reloadCurrent();

    ChatWebView* webView(const Uuid& id) const;
    ChatWebView* shownWebView() const;
    const std::vector<ChatTabButton*>& tabButtons() const;
    ChatTabRow& tabRow() const { return *row_; }
    QToolButton& addButton() const { return *add_; }
    QToolButton& reloadButton() const { return *reload_; }
    EmptyStateView& emptyState() const { return *empty_; }

  private:
    void showTabs();
    void showSelection();

    ChatDockStore& store_;
    ChatWebProfile& profile_;
    ChatTabRow* row_;
    QToolButton* add_;
    QToolButton* reload_;
    EmptyStateView* empty_;
    QStackedWidget* pages_;
    std::map<Uuid, ChatWebView*> views_;
};

}  // namespace qm
