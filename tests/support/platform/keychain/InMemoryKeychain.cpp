/*
 * Stores secrets in a map keyed by service and account, with two switches that make reads or
 * writes fail. Each call takes the one lock and checks its switch before touching the map, so a
 * refused call changes nothing.
 */
#include "platform/keychain/InMemoryKeychain.h"

namespace qm {

namespace {
// A pair rather than a joined string, so ("a", "bc") and ("ab", "c") stay different items.
std::pair<std::string, std::string> key(std::string_view service, std::string_view account) {
    return {std::string(service), std::string(account)};
}

tl::unexpected<KeychainError> refused(const char* message) {
    return tl::unexpected(KeychainError{message, kInMemoryKeychainRefusal});
}
}  // namespace

tl::expected<std::optional<std::string>, KeychainError> InMemoryKeychain::read(
    std::string_view service, std::string_view account) {
    std::lock_guard guard(lock_);
    if (failReads_) return refused("The keychain is locked.");
    auto found = items_.find(key(service, account));
    // A missing item is a success without a value; an error is kept for a refused read.
    if (found == items_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

tl::expected<void, KeychainError> InMemoryKeychain::save(std::string_view service,
                                                         std::string_view account,
                                                         std::string_view value) {
    std::lock_guard guard(lock_);
    if (failWrites_) return refused("The keychain refused the item.");
    // Saving an empty value deletes the item, so a later read finds nothing and `itemCount` does
    // not count it.
    if (value.empty()) {
        items_.erase(key(service, account));
    } else {
        items_[key(service, account)] = std::string(value);
    }
    return {};
}

tl::expected<void, KeychainError> InMemoryKeychain::remove(std::string_view service,
                                                           std::string_view account) {
    std::lock_guard guard(lock_);
    // The write switch covers removal as well as saving. Removing an item that does not exist
    // succeeds.
    if (failWrites_) return refused("The keychain refused the change.");
    items_.erase(key(service, account));
    return {};
}

void InMemoryKeychain::setFailWrites(bool fail) {
    std::lock_guard guard(lock_);
    failWrites_ = fail;
}

void InMemoryKeychain::setFailReads(bool fail) {
    std::lock_guard guard(lock_);
    failReads_ = fail;
}

std::size_t InMemoryKeychain::itemCount() const {
    std::lock_guard guard(lock_);
    return items_.size();
}

}  // namespace qm
