/*
 * Keeps the destinations in memory, mirrored to one JSON file, and their stream keys in the
 * keychain. Adding and updating clamp the entry, change the list, emit the signal and then save,
 * so directly connected listeners see the new list before it is written. Replacing the whole list
 * neither clamps nor saves. The key functions touch neither list nor file, so a destination's key
 * has to be stored and removed by separate calls.
 */
#include "outputs/StreamDestinationStore.h"

#include <algorithm>

#include "base/AppPaths.h"

namespace qm {

namespace {

// Returns a view into `text`, valid only while its characters live. For " ab\n" the first and last
// kept positions are 1 and 2, giving a length of 2.
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

}  // namespace

StreamDestinationStore::StreamDestinationStore()
    : file_(applicationSupportFile(std::string(kFileName))) {
    auto loaded = file_.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of stream destinations.");
        return j.get<std::vector<StreamDestination>>();
    });
    // When loading yields nothing, the list stays empty.
    if (loaded) destinations_ = std::move(*loaded);
}

void StreamDestinationStore::setDestinations(std::vector<StreamDestination> destinations) {
    destinations_ = std::move(destinations);
    emit destinationsChanged();
}

void StreamDestinationStore::add(StreamDestination destination) {
    destination.clampToPlatformLimits();
    destinations_.push_back(std::move(destination));
    emit destinationsChanged();
    save();
}

void StreamDestinationStore::update(StreamDestination destination) {
    auto it = std::find_if(destinations_.begin(), destinations_.end(),
                           [&](const StreamDestination& d) { return d.id == destination.id; });
    // Leaves before the signal and the save, so an unknown id causes no needless redraw or write.
    if (it == destinations_.end()) return;
    destination.clampToPlatformLimits();
    *it = std::move(destination);
    emit destinationsChanged();
    save();
}

tl::expected<void, std::string> StreamDestinationStore::save() {
    try {
        return file_.write(Json(destinations_));
    } catch (const Json::exception& e) {
        // A JSON exception becomes an error result, so callers handle encoding failures in the
        // same form as write failures.
        qCWarning(lcOutputs) << "Cannot encode the stream destinations:" << e.what();
        return tl::unexpected(std::string("Cannot encode the stream destinations: ") + e.what());
    }
}

std::optional<std::string> StreamDestinationStore::loadStreamKey(Keychain& keychain,
                                                                 const Uuid& id) {
    auto stored = keychain.read(kStreamKeyService, id.toString());
    // Only a failed read is logged; a missing item comes back as an empty optional without a
    // warning.
    if (!stored) {
        qCWarning(lcOutputs) << "Cannot read a stream key:" << stored.error().message.c_str();
        return std::nullopt;
    }
    return *stored;
}

tl::expected<void, KeychainError> StreamDestinationStore::saveStreamKey(Keychain& keychain,
                                                                        std::string_view key,
                                                                        const Uuid& id) {
    // Trimming drops a line break or blank picked up when pasting, and makes a key of only white
    // space count as empty.
    const auto value = trimmed(key);
    if (value.empty()) return deleteStreamKey(keychain, id);
    return keychain.save(kStreamKeyService, id.toString(), value);
}

tl::expected<void, KeychainError> StreamDestinationStore::deleteStreamKey(Keychain& keychain,
                                                                          const Uuid& id) {
    return keychain.remove(kStreamKeyService, id.toString());
}

}  // namespace qm
