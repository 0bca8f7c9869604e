#include "control/deck/DeckStore.h"

#include <algorithm>

#include "base/AppPaths.h"
#include "base/Log.h"

namespace qm {

namespace {

Deck newDeck(std::string name) {
    Deck deck;
    deck.name = std::move(name);
    return deck;
}

}  // namespace

DeckStore::DeckStore(Settings& settings, std::optional<std::filesystem::path> file)
    : settings_(settings),
      file_(file ? std::move(*file) : applicationSupportFile(std::string(kFileName))) {
    load();
}

void DeckStore::load() {
    auto loaded = file_.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of decks.");
        return j.get<std::vector<Deck>>();
    });
    if (loaded) decks_ = std::move(*loaded);
    if (decks_.empty()) {
        decks_.push_back(newDeck("Show 1"));
        // An undecodable file has been marked: this first save keeps it aside.
        save();
    }
    const auto stored = settings_.stringValue(kActiveDeckKey);
    const auto storedID = stored ? Uuid::parse(*stored) : std::nullopt;
    const bool known = storedID && std::any_of(decks_.begin(), decks_.end(),
                                               [&](const Deck& d) { return d.id == *storedID; });
    setActiveDeckID(known ? *storedID : decks_.front().id);
}

void DeckStore::setDecks(std::vector<Deck> decks) {
    decks_ = std::move(decks);
    announce();
}

void DeckStore::setActiveDeckID(std::optional<Uuid> id) {
    activeDeckID_ = id;
    if (id) {
        settings_.setString(kActiveDeckKey, id->toString());
    } else {
        settings_.remove(kActiveDeckKey);
    }
    announce();
}

std::optional<std::size_t> DeckStore::activeDeckIndex() const {
    if (decks_.empty()) return std::nullopt;
    if (activeDeckID_) {
        for (std::size_t i = 0; i < decks_.size(); ++i) {
            if (decks_[i].id == *activeDeckID_) return i;
        }
    }
    return 0;
}

const Deck* DeckStore::activeDeck() const {
    const auto index = activeDeckIndex();
    return index ? &decks_[*index] : nullptr;
}

tl::expected<void, std::string> DeckStore::save() {
    try {
        return file_.write(Json(decks_));
    } catch (const Json::exception& e) {
        qCWarning(lcControl) << "Cannot encode the decks:" << e.what();
        return tl::unexpected(std::string("Cannot encode the decks: ") + e.what());
    }
}

void DeckStore::addDeck(const std::string& name) {
    const auto shown = name.empty() ? "Show " + std::to_string(decks_.size() + 1) : name;
    decks_.push_back(newDeck(shown));
    announce();
    setActiveDeckID(decks_.back().id);
    save();
}

void DeckStore::renameDeck(const Uuid& id, const std::string& name) {
    if (name.empty()) return;
    auto deck =
        std::find_if(decks_.begin(), decks_.end(), [&](const Deck& d) { return d.id == id; });
    if (deck == decks_.end()) return;
    deck->name = name;
    announce();
    save();
}

void DeckStore::deleteDeck(const Uuid& id) {
    std::erase_if(decks_, [&](const Deck& d) { return d.id == id; });
    if (decks_.empty()) decks_.push_back(newDeck("Show 1"));
    announce();
    if (activeDeckID_ == id) setActiveDeckID(decks_.front().id);
    save();
}

void DeckStore::addTile(const DeckAction& action, std::optional<std::string> label) {
    const auto index = activeDeckIndex();
    if (!index) return;
    DeckTile tile;
    tile.action = action;
    tile.label = std::move(label);
    decks_[*index].tiles.push_back(std::move(tile));
    announce();
    save();
}

void DeckStore::removeTile(const Uuid& tileID) {
    const auto index = activeDeckIndex();
    if (!index) return;
    std::erase_if(decks_[*index].tiles, [&](const DeckTile& t) { return t.id == tileID; });
    announce();
    save();
}

DeckTile* DeckStore::activeTile(const Uuid& tileID) {
    const auto index = activeDeckIndex();
    if (!index) return nullptr;
    auto& tiles = decks_[*index].tiles;
    auto found =
        std::find_if(tiles.begin(), tiles.end(), [&](const DeckTile& t) { return t.id == tileID; });
    return found == tiles.end() ? nullptr : &*found;
}

void DeckStore::setSoundMode(const Uuid& tileID, SoundTileMode mode) {
    auto* tile = activeTile(tileID);
    if (!tile) return;
    tile->soundMode = mode;
    announce();
    save();
}

void DeckStore::updateTile(const DeckTile& updated) {
    auto* tile = activeTile(updated.id);
    if (!tile) return;
    *tile = updated;
    announce();
    save();
}

void DeckStore::moveTile(const Uuid& tileID, std::int64_t x, std::int64_t y) {
    auto* tile = activeTile(tileID);
    if (!tile) return;
    tile->gridX = std::max<std::int64_t>(x, 0);
    announce();
    tile->gridY = std::max<std::int64_t>(y, 0);
    announce();
    save();
}

}  // namespace qm
