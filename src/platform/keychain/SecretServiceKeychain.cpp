/*
 * Stores, reads and removes single secrets in the desktop's Secret Service with libsecret's
 * synchronous password calls. The three methods pass the same schema and the same attributes, with
 * kKeychainAccessGroup as the third, so the item that save writes is the one read and remove find
 * later. A GError goes through takeError into the error side of the result, while a missing item
 * is a normal outcome.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#include <libsecret/secret.h>

namespace qm {

namespace {
// The null name ends the attribute list. With SECRET_SCHEMA_NONE libsecret also matches on the
// schema name, so a changed name would no longer find items already stored.
const SecretSchema* schema() {
    static const SecretSchema value = {"com.fenwright.Quillmarrow.Password",
                                       SECRET_SCHEMA_NONE,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"accessGroup", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

// Takes ownership of the error: its message is copied before g_error_free releases it. A null
// error gives the fallback text with code 0.
KeychainError takeError(GError* error, const char* fallback) {
    KeychainError result{error && error->message ? error->message : fallback,
                         error ? error->code : 0};
    if (error) g_error_free(error);
    return result;
}
}  // namespace

tl::expected<std::optional<std::string>, KeychainError> SecretServiceKeychain::read(
    std::string_view service, std::string_view account) {
    // A string_view need not end in a null character, which the C calls rely on, so each view is
    // copied first.
    const std::string s(service), a(account), g(kKeychainAccessGroup);
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                                    a.c_str(), "accessGroup", g.c_str(), nullptr);
    if (error) return tl::unexpected(takeError(error, "The keychain cannot be read."));
    // No error and no secret means that no item matches, which is an empty optional and not a
    // failure.
    if (!secret) return std::optional<std::string>();
    std::string value(secret);
    secret_password_free(secret);
    return std::optional<std::string>(std::move(value));
}

tl::expected<void, KeychainError> SecretServiceKeychain::save(std::string_view service,
                                                              std::string_view account,
                                                              std::string_view value) {
    // An empty value is not stored: the item is removed, and a later read gives an empty optional.
    if (value.empty()) return remove(service, account);
    const std::string s(service), a(account), g(kKeychainAccessGroup), v(value);
    const std::string label = "Quillmarrow: " + s;
    GError* error = nullptr;
    // Storing with the same attributes replaces the item in one step, so a failed write leaves
    // the previous secret in place.
    const gboolean stored = secret_password_store_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), v.c_str(), nullptr, &error, "service",
        s.c_str(), "account", a.c_str(), "accessGroup", g.c_str(), nullptr);
    // A refusal without a GError still fails, with the fallback text and code 0.
    if (!stored || error) return tl::unexpected(takeError(error, "The keychain refused the item."));
    return {};
}

tl::expected<void, KeychainError> SecretServiceKeychain::remove(std::string_view service,
                                                                std::string_view account) {
    const std::string s(service), a(account), g(kKeychainAccessGroup);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", s.c_str(), "account",
                               a.c_str(), "accessGroup", g.c_str(), nullptr);
    // Only the error is checked, not the return value, which is false when nothing matched.
    // Removing an absent item therefore succeeds.
    if (error) return tl::unexpected(takeError(error, "The keychain item cannot be removed."));
    return {};
}

}  // namespace qm
