/*
 * Copies secrets from the legacy store into the keychain and removes each legacy copy afterwards.
 * Every account goes through the same steps: check, read, save, remove. A failure skips to the
 * next account before the removal, so a later run can start that item again from whatever state it
 * was left in.
 */
#include "platform/keychain/KeychainMigration.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <string>

#include "base/Log.h"
#include "platform/keychain/Keychain.h"
#include "platform/keychain/LegacySecretStore.h"

namespace qm {

namespace {

// The keychain keeps text: a secret that is empty, not UTF-8 or holds a NUL byte would not come
// back unchanged, so it stays where it is.
bool keepsUnchanged(const std::string& secret) {
    if (secret.empty() || secret.find('\0') != std::string::npos) return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder runs when its result becomes a string.
    const QString decoded = decoder(QByteArrayView(secret.data(), qsizetype(secret.size())));
    return !decoder.hasError();
}

// A failed read counts as not kept, so an error never leads straight to the removal.
bool isKept(Keychain& keychain, std::string_view account) {
    const auto found = keychain.read(kLegacyKeychainService, account);
    return found && found->has_value();
}

}  // namespace

void migrateKeychainItems(LegacySecretStore& legacy, Keychain& keychain) {
    for (const auto& account : legacy.accounts(kLegacyKeychainService)) {
        // An entry without an account is passed over with no log line.
        if (!account) continue;
        const QString item =
            QString::fromUtf8(std::string(kLegacyKeychainService) + "/" + *account);
        // An account can be kept already if an earlier run ended between save and removal. The
        // keychain's value then stands, and the legacy one is removed without being compared.
        if (!isKept(keychain, *account)) {
            const auto secret = legacy.readSecret(kLegacyKeychainService, *account);
            if (!secret || !keepsUnchanged(*secret)) {
                qCWarning(lcPlatform).noquote() << "QMKeychain: legacy read declined/failed for " +
                                                       item + " — will retry next launch";
                continue;
            }
            if (const auto saved = keychain.save(kLegacyKeychainService, *account, *secret);
                !saved) {
                qCWarning(lcPlatform).noquote() << "QMKeychain: DP write failed (" +
                                                       QString::number(saved.error().code) +
                                                       ") for " + item + " — keeping legacy item";
                continue;
            }
        }
        // Reached only when the account was found in the keychain or has just been saved there.
        legacy.remove(kLegacyKeychainService, *account);
        qCInfo(lcPlatform).noquote()
            << "QMKeychain: migrated " + item + " to the data-protection keychain";
    }
}

}  // namespace qm
