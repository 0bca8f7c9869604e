#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/JsonFile.h"
#include "outputs/StreamDestination.h"
#include "platform/keychain/Keychain.h"

namespace qm {

// The operator's streaming destinations, "streamDestinations.json" in the application-support
// folder, in the order they were added. Loads the file when built and rewrites it whole after
// every change. Stream keys never enter the file: each is a keychain item of its own under
// `kStreamKeyService`, account = the destination's id. Main thread only.
class StreamDestinationStore : public QObject {
    Q_OBJECT
  public:
    static constexpr std::string_view kStreamKeyService = "com.fenwright.Quillmarrow.StreamKey";
    static constexpr std::string_view kFileName = "streamDestinations.json";

    StreamDestinationStore();

    const std::vector<StreamDestination>& destinations() const { return destinations_; }
    // Replaces the whole list (the panel's delete); call `save` after.
    void setDestinations(std::vector<StreamDestination> destinations);
    const std::filesystem::path& fileURL() const { return file_.path(); }

    // Appends a copy brought within its platform limits, then saves.
    void add(StreamDestination destination);
    // Replaces the element with the same id by a copy within its limits, then saves; an unknown
    // id changes and writes nothing.
    void update(StreamDestination destination);
    tl::expected<void, std::string> save();

    // The stored key, or nullopt when there is none or the keychain cannot be read.
    static std::optional<std::string> loadStreamKey(Keychain& keychain, const Uuid& id);
    // Stores the key trimmed of white space at both ends; a blank key removes the item.
    static tl::expected<void, KeychainError> saveStreamKey(Keychain& keychain, std::string_view key,
                                                           const Uuid& id);
    static tl::expected<void, KeychainError> deleteStreamKey(Keychain& keychain, const Uuid& id);

  signals:
    void destinationsChanged();

  private:
    JsonFile file_;
    std::vector<StreamDestination> destinations_;
};

}  // namespace qm
