#pragma once

#include <QObject>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/JsonFile.h"
#include "shell/chat/ChatTab.h"

namespace qm {

// The chat tabs in "chatTabs.json", read once when built and rewritten after every add and
// remove, and the tab on show, which is never stored. Main thread only.
class ChatDockStore : public QObject {
    Q_OBJECT
  public:
    explicit ChatDockStore(QObject* parent = nullptr);

    const std::vector<ChatTab>& tabs() const { return tabs_; }
    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    // Selecting saves nothing; the store does not check that a tab has the id.
    void setSelectedID(std::optional<Uuid> id);
    const std::filesystem::path& fileURL() const { return file_.path(); }

    // Appends the tab, selects it and saves.
    void add(ChatTab tab);
    // Removes every tab with the id; a selection of it moves to the first tab left. Saves even
    // when no tab had the id.
    void remove(const Uuid& id);
    // A failed write is logged; the tabs in memory stay.
    void save();

  signals:
    void tabsChanged();
    void selectionChanged();

  private:
    JsonFile file_;
    std::vector<ChatTab> tabs_;
    std::optional<Uuid> selectedID_;
};

// The file's bytes: a compact array of {"id","name","urlString"}, every "/" written as "\/".
std::string encodeChatTabs(const std::vector<ChatTab>& tabs);
// Every element must be an object with the three members as strings and a UUID for "id";
// throws JsonDecodeError otherwise.
std::vector<ChatTab> decodeChatTabs(const Json& json);

}  // namespace qm
