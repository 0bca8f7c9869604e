/*
 * Keeps the list of chat tabs and the selected one, and carries the list to and from JSON. The
 * constructor loads the file and selects the first tab; add and remove change the list, announce
 * it, settle the selection and then write the whole list again. Listeners run before the write.
 */
#include "shell/chat/ChatDockStore.h"

#include "base/AppPaths.h"

namespace qm {

namespace {

QString stringMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    // A missing member and one of another type fail alike, and the error names the key.
    if (found == object.end() || !found->is_string())
        throw JsonDecodeError(std::string("A chat tab needs the text '") + key + "'.");
    return QString::fromStdString(found->get<std::string>());
}

}  // namespace

std::string encodeChatTabs(const std::vector<ChatTab>& tabs) {
    OrderedJson array = OrderedJson::array();
    for (const ChatTab& tab : tabs) {
        array.push_back(OrderedJson{{"id", tab.id.toString()},
                                    {"name", tab.name.toStdString()},
                                    {"urlString", tab.urlString.toStdString()}});
    }
    // Compact JSON holds "/" only inside strings, so every one of them is escaped this way.
    const std::string compact = array.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
    std::string escaped;
    // The compact size is only a lower bound, as each slash adds one character: a/b becomes a\/b,
    // which a JSON reader turns back into a/b.
    escaped.reserve(compact.size());
    for (const char c : compact) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// One bad element fails the whole list; no partial result is returned.
std::vector<ChatTab> decodeChatTabs(const Json& json) {
    if (!json.is_array()) throw JsonDecodeError("Expected an array of chat tabs.");
    std::vector<ChatTab> tabs;
    for (const Json& element : json) {
        if (!element.is_object()) throw JsonDecodeError("A chat tab must be an object.");
        const auto id = Uuid::parse(stringMember(element, "id").toStdString());
        if (!id) throw JsonDecodeError("A chat tab's id is not a UUID.");
        tabs.push_back(
            ChatTab{*id, stringMember(element, "name"), stringMember(element, "urlString")});
    }
    return tabs;
}

ChatDockStore::ChatDockStore(QObject* parent)
    : QObject(parent), file_([] {
          // The directory is made before the file is first used. An error here is ignored, and
          // construction goes on.
          std::error_code ignored;
          std::filesystem::create_directories(applicationSupportDirectory(), ignored);
          return applicationSupportFile("chatTabs.json");
      }()) {
    if (auto loaded = file_.load(decodeChatTabs)) tabs_ = std::move(*loaded);
    if (!tabs_.empty()) selectedID_ = tabs_.front().id;
}

void ChatDockStore::setSelectedID(std::optional<Uuid> id) {
    if (id == selectedID_) return;
    selectedID_ = id;
    emit selectionChanged();
}

void ChatDockStore::add(ChatTab tab) {
    // Copied first, because the tab is moved from on the next line.
    const Uuid id = tab.id;
    tabs_.push_back(std::move(tab));
    // Announced before the selection changes, so a listener can make the new tab's page before
    // being asked to show it.
    emit tabsChanged();
    setSelectedID(id);
    save();
}

void ChatDockStore::remove(const Uuid& id) {
    const auto removed = std::erase_if(tabs_, [&](const ChatTab& tab) { return tab.id == id; });
    if (removed > 0) emit tabsChanged();
    // Until this step the selection still names the removed tab, and listeners to tabsChanged see
    // it that way.
    if (selectedID_ == id) {
        setSelectedID(tabs_.empty() ? std::nullopt : std::optional<Uuid>(tabs_.front().id));
    }
    save();
}

void ChatDockStore::save() { (void)file_.writeEncoded(encodeChatTabs(tabs_)); }

}  // namespace qm
