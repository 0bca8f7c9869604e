#pragma once

#include "platform/keychain/LegacySecretStore.h"

namespace qm {

// The legacy items on the desktop's Secret Service through libsecret: items whose "service"
// attribute is the service exactly and that carry no "accessGroup" attribute, whatever else
// wrote them. Searching unlocks the collections, which may prompt the operator. Calls block.
class SecretServiceLegacyStore final : public LegacySecretStore {
  public:
    std::vector<std::optional<std::string>> accounts(std::string_view service) override;
    std::optional<std::string> readSecret(std::string_view service,
                                          std::string_view account) override;
    void remove(std::string_view service, std::string_view account) override;
};

}  // namespace qm
