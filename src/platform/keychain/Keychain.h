#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

namespace qm {

// The access group the studio's secrets belong to.
inline constexpr std::string_view kKeychainAccessGroup = "R8QNTZWPLX.com.fenwright.Quillmarrow";

struct KeychainError {
    std::string message;
    int code = 0;  // the store's own status number, for logs
};

// Generic passwords: service + account → UTF-8 text. Secrets are never logged.
class Keychain {
  public:
    virtual ~Keychain() = default;
    // nullopt when there is no item.
    virtual tl::expected<std::optional<std::string>, KeychainError> read(
        std::string_view service, std::string_view account) = 0;
    // Replaces the stored item; the old one stays until the new one is stored. An empty value
    // removes the item and stores nothing.
    virtual tl::expected<void, KeychainError> save(std::string_view service,
                                                   std::string_view account,
                                                   std::string_view value) = 0;
    // Removing a missing item succeeds.
    virtual tl::expected<void, KeychainError> remove(std::string_view service,
                                                     std::string_view account) = 0;
};

}  // namespace qm
