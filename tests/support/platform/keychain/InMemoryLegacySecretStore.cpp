/*
 * Keeps old-style secrets in a list and logs the calls made through the store interface, so a test
 * can check both what is left and the order of access. The test's own calls, which add items,
 * refuse reads or fetch copies, are not logged.
 */
#include "platform/keychain/InMemoryLegacySecretStore.h"

#include <algorithm>

namespace qm {

namespace {
// Used for the log text alone; lookups compare service and account separately.
std::string itemName(std::string_view service, std::string_view account) {
    return std::string(service) + "/" + std::string(account);
}
}  // namespace

std::vector<std::optional<std::string>> InMemoryLegacySecretStore::accounts(
    std::string_view service) {
    std::lock_guard guard(lock_);
    calls_.push_back("accounts " + std::string(service));
    std::vector<std::optional<std::string>> result;
    for (const auto& item : items_) {
        // An item without an account is listed too, as an empty optional.
        if (item.service == service) result.push_back(item.account);
    }
    return result;
}

std::optional<std::string> InMemoryLegacySecretStore::readSecret(std::string_view service,
                                                                 std::string_view account) {
    std::lock_guard guard(lock_);
    calls_.push_back("read " + itemName(service, account));
    // Refusal goes by account across all services. It is logged first, and the caller gets the
    // same empty result as for a missing item.
    if (unreadable_.contains(std::string(account))) return std::nullopt;
    for (const auto& item : items_) {
        // An item without an account matches no name, not even an empty one. Among duplicates the
        // first added is returned.
        if (item.service == service && item.account == account) return item.secret;
    }
    return std::nullopt;
}

void InMemoryLegacySecretStore::remove(std::string_view service, std::string_view account) {
    std::lock_guard guard(lock_);
    calls_.push_back("remove " + itemName(service, account));
    // Erases all duplicates, not just the one `readSecret` would return.
    std::erase_if(items_, [&](const Item& item) {
        return item.service == service && item.account == account;
    });
}

void InMemoryLegacySecretStore::add(Item item) {
    std::lock_guard guard(lock_);
    items_.push_back(std::move(item));
}

void InMemoryLegacySecretStore::refuseReads(std::string account) {
    std::lock_guard guard(lock_);
    unreadable_.insert(std::move(account));
}

std::vector<InMemoryLegacySecretStore::Item> InMemoryLegacySecretStore::items() const {
    std::lock_guard guard(lock_);
    return items_;
}

std::vector<std::string> InMemoryLegacySecretStore::calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

}  // namespace qm
