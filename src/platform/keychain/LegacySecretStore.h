#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Where earlier versions kept the studio's secrets: items of a service outside the access group.
// Secrets are never logged.
class LegacySecretStore {
  public:
    virtual ~LegacySecretStore() = default;
    // One entry per item in the store's order, nullopt for an item without an account. Empty when
    // there are none or the store cannot be searched.
    virtual std::vector<std::optional<std::string>> accounts(std::string_view service) = 0;
    // The secret's bytes as stored; nullopt when it cannot be read.
    virtual std::optional<std::string> readSecret(std::string_view service,
                                                  std::string_view account) = 0;
    // Deletes the service's items of that account; a failure is left for the next attempt.
    virtual void remove(std::string_view service, std::string_view account) = 0;
};

}  // namespace qm
