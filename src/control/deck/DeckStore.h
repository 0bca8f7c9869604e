#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonFile.h"
#include "base/Settings.h"
#include "control/deck/Deck.h"

namespace qm {

// The operator's shows and the active one. Loads "decks.json" once when built, rewrites it whole
// (compact) after every change, and keeps the active show's id under "Quillmarrow.activeDeck".
// A file that does not decode is kept aside and the store starts with "Show 1", saved at once.
// Main thread only; `changed` is emitted once per change of `decks` or `activeDeckID`.
class DeckStore : public QObject {
    Q_OBJECT
  public:
    static constexpr std::string_view kFileName = "decks.json";
    static constexpr std::string_view kActiveDeckKey = "Quillmarrow.activeDeck";

    // `file` defaults to "decks.json" in the application-support folder.
    explicit DeckStore(Settings& settings, std::optional<std::filesystem::path> file = {});

    const std::vector<Deck>& decks() const { return decks_; }
    // For callers that edit the list themselves; call `save` after.
    void setDecks(std::vector<Deck> decks);
    const std::optional<Uuid>& activeDeckID() const { return activeDeckID_; }
    void setActiveDeckID(std::optional<Uuid> id);
    const std::filesystem::path& fileURL() const { return file_.path(); }

    // The deck `activeDeckID` names, else the first; nullptr for an empty list.
    const Deck* activeDeck() const;
    std::optional<std::size_t> activeDeckIndex() const;

    tl::expected<void, std::string> save();

    void addDeck(const std::string& name);
    void renameDeck(const Uuid& id, const std::string& name);
    void deleteDeck(const Uuid& id);
    // The tile operations touch only the active show.
    void addTile(const DeckAction& action, std::optional<std::string> label = {});
    void removeTile(const Uuid& tileID);
    void setSoundMode(const Uuid& tileID, SoundTileMode mode);
    void updateTile(const DeckTile& tile);
    void moveTile(const Uuid& tileID, std::int64_t x, std::int64_t y);

  signals:
    void changed();

  private:
    void load();
    DeckTile* activeTile(const Uuid& tileID);
    void announce() { emit changed(); }

    Settings& settings_;
    JsonFile file_;
    std::vector<Deck> decks_;
    std::optional<Uuid> activeDeckID_;
};

}  // namespace qm
