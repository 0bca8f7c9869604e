#pragma once

#include "platform/keychain/Keychain.h"

namespace qm {

// The desktop's Secret Service (GNOME Keyring, KWallet...) through libsecret. Items carry the
// attributes "service", "account" and "accessGroup". Calls block; keep them off the render and
// audio threads.
class SecretServiceKeychain final : public Keychain {
  public:
    tl::expected<std::optional<std::string>, KeychainError> read(std::string_view service,
                                                                 std::string_view account) override;
    tl::expected<void, KeychainError> save(std::string_view service, std::string_view account,
                                           std::string_view value) override;
    tl::expected<void, KeychainError> remove(std::string_view service,
                                             std::string_view account) override;
};

}  // namespace qm
