/*
 * Finds, reads and deletes the items of a service that carry no accessGroup attribute. The three
 * methods share legacyItems, which searches by attributes and then drops the items that have an
 * accessGroup, such as those SecretServiceKeychain writes. Call accounts first: its search is the
 * one that asks for locked items to be unlocked. Search and delete errors are freed here and not
 * reported.
 */
#include "platform/keychain/SecretServiceLegacyStore.h"

#include <libsecret/secret.h>

#include <memory>

namespace qm {

namespace {

struct AttributesUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, AttributesUnref>;

struct ObjectUnref {
    void operator()(SecretItem* item) const { g_object_unref(item); }
};
using Item = std::unique_ptr<SecretItem, ObjectUnref>;

// The text belongs to the table and is valid only while the table lives. Null when the attribute
// is absent.
const char* attribute(const Attributes& attributes, const char* name) {
    return static_cast<const char*>(g_hash_table_lookup(attributes.get(), name));
}

// The legacy items matching every attribute given, in the service's order. Any failure to search
// gives none.
std::vector<Item> legacyItems(std::string_view service, const std::string* account,
                              SecretSearchFlags flags) {
    const std::string serviceText(service);
    // This table has no free functions and only borrows its keys and values, so serviceText and
    // account must outlive the search.
    Attributes query(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(query.get(), const_cast<char*>("service"),
                        const_cast<char*>(serviceText.c_str()));
    if (account) {
        g_hash_table_insert(query.get(), const_cast<char*>("account"),
                            const_cast<char*>(account->c_str()));
    }
    GError* error = nullptr;
    // The null schema leaves matching to the attributes alone, so items stored under other schema
    // names are found too.
    GList* found =
        secret_service_search_sync(nullptr, nullptr, query.get(), flags, nullptr, &error);
    if (error) g_error_free(error);
    std::vector<Item> items;
    for (GList* entry = found; entry; entry = entry->next) {
        // Item takes over the reference held by the list entry, so a dropped item is released here
        // and g_list_free frees only the links.
        Item item(static_cast<SecretItem*>(entry->data));
        const Attributes attributes(secret_item_get_attributes(item.get()));
        // A query can only name attributes that are present, so the absence of accessGroup is
        // tested here. Without this test remove would also delete the current keychain's item of
        // the same service and account.
        if (!attribute(attributes, "accessGroup")) items.push_back(std::move(item));
    }
    g_list_free(found);
    return items;
}

// Without SECRET_SEARCH_ALL libsecret returns at most one match. That could be an item with an
// accessGroup, and the legacy one would be missed.
SecretSearchFlags flags(int bits) {
    return static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | bits);
}

}  // namespace

std::vector<std::optional<std::string>> SecretServiceLegacyStore::accounts(
    std::string_view service) {
    std::vector<std::optional<std::string>> result;
    // The one search that may ask the operator to unlock; the reads and deletes that follow do
    // not ask again for each item.
    for (const auto& item :
         legacyItems(service, nullptr, flags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS))) {
        const Attributes attributes(secret_item_get_attributes(item.get()));
        const char* account = attribute(attributes, "account");
        result.push_back(account ? std::optional<std::string>(account) : std::nullopt);
    }
    return result;
}

std::optional<std::string> SecretServiceLegacyStore::readSecret(std::string_view service,
                                                                std::string_view account) {
    const std::string accountText(account);
    const auto items = legacyItems(service, &accountText, flags(SECRET_SEARCH_LOAD_SECRETS));
    // Several items may share the account; the first in the service's order is read.
    if (items.empty()) return std::nullopt;
    SecretValue* value = secret_item_get_secret(items.front().get());
    // An item that is still locked has no secret loaded and ends here.
    if (!value) return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::optional<std::string> secret;
    // Passing the length keeps bytes that follow an embedded zero.
    if (bytes) secret.emplace(bytes, length);
    secret_value_unref(value);
    return secret;
}

void SecretServiceLegacyStore::remove(std::string_view service, std::string_view account) {
    const std::string accountText(account);
    for (const auto& item : legacyItems(service, &accountText, flags(SECRET_SEARCH_NONE))) {
        GError* error = nullptr;
        secret_item_delete_sync(item.get(), nullptr, &error);
        // An error on one item does not end the loop, so the remaining items are still tried.
        if (error) g_error_free(error);
    }
}

}  // namespace qm
