#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/keychain/LegacySecretStore.h"

namespace qm {

// A legacy store in memory, for tests: items in the order they were added, reads that can be
// refused per account, and a record of every call.
class InMemoryLegacySecretStore final : public LegacySecretStore {
  public:
    struct Item {
        std::string service;
        std::optional<std::string> account;
        std::string secret;
        bool operator==(const Item&) const = default;
    };

    std::vector<std::optional<std::string>> accounts(std::string_view service) override;
    std::optional<std::string> readSecret(std::string_view service,
                                          std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;

    void add(Item item);
    void refuseReads(std::string account);
    std::vector<Item> items() const;
    // "accounts <service>", "read <service>/<account>", "remove <service>/<account>".
    std::vector<std::string> calls() const;

  private:
    mutable std::mutex lock_;
    std::vector<Item> items_;           // guarded by lock_
    std::set<std::string> unreadable_;  // guarded by lock_
    std::vector<std::string> calls_;    // guarded by lock_
};

}  // namespace qm
