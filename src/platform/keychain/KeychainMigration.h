#pragma once

#include <string_view>

namespace qm {

class Keychain;
class LegacySecretStore;

// The service whose items earlier versions kept outside the access group.
inline constexpr std::string_view kLegacyKeychainService = "com.fenwright.Quillmarrow";

// Moves every legacy item of the studio's service into `keychain`, one at a time, deleting the
// legacy copy only once the keychain holds that account. An item that cannot be moved stays for
// the next launch. One log line per item; nothing is reported to the caller. Blocks.
void migrateKeychainItems(LegacySecretStore& legacy, Keychain& keychain);

}  // namespace qm
