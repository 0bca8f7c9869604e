/*
 * Checks the move of secrets from a legacy store into the keychain, using in-memory versions of
 * both. Each table case fills the two stores, runs the migration once and compares the exact log
 * lines, what is left in the legacy store and what the keychain holds. The rule behind the cases
 * is that a legacy item goes away once the keychain has a value for its account, and otherwise
 * stays. Two further tests look at the recorded legacy calls and at a repeated run.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "LogCapture.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/keychain/InMemoryLegacySecretStore.h"
#include "platform/keychain/KeychainMigration.h"

namespace qm {
namespace {

using Item = InMemoryLegacySecretStore::Item;

constexpr auto kService = "com.fenwright.Quillmarrow";

// These helpers spell out whole log lines, and the tests compare them for equality, so a change of
// wording in the migration has to be made here too.
std::string migrated(const std::string& account) {
    return "QMKeychain: migrated com.fenwright.Quillmarrow/" + account +
           " to the data-protection keychain";
}
std::string readFailed(const std::string& account) {
    return "QMKeychain: legacy read declined/failed for com.fenwright.Quillmarrow/" + account +
           " — will retry next launch";
}
std::string writeFailed(const std::string& account) {
    // The 5 is part of the expected text, so the in-memory keychain's simulated failure has to be
    // logged with that same number.
    return "QMKeychain: DP write failed (5) for com.fenwright.Quillmarrow/" + account +
           " — keeping legacy item";
}

// One row of the table: the fields up to writesFail set the stage, and the last three are the
// state expected after a single run. Rows are filled by position, so a new field in the middle
// shifts the values of all the rows.
struct MigrationCase {
    const char* name;
    std::vector<Item> legacy;
    std::map<std::string, std::string> kept;  // accounts already in the keychain
    std::set<std::string> unreadable;
    bool writesFail = false;
    std::vector<std::string> lines;
    std::vector<Item> legacyAfter;
    std::map<std::string, std::string> keptAfter;
};

class KeychainMigrationTable : public ::testing::TestWithParam<MigrationCase> {};

TEST_P(KeychainMigrationTable, MovesWhatItCanAndKeepsTheRest) {
    const MigrationCase& c = GetParam();
    InMemoryLegacySecretStore legacy;
    for (const auto& item : c.legacy) legacy.add(item);
    for (const auto& account : c.unreadable) legacy.refuseReads(account);
    InMemoryKeychain keychain;
    for (const auto& [account, secret] : c.kept)
        ASSERT_TRUE(keychain.save(kService, account, secret));
    // Set after the kept accounts are saved, because those saves would fail as well.
    keychain.setFailWrites(c.writesFail);

    // Starts after the set-up, so the compared lines come from the migration and the checks that
    // follow.
    test::LogCapture log;
    migrateKeychainItems(legacy, keychain);

    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_EQ(legacy.items(), c.legacyAfter);
    std::map<std::string, std::string> keptAfter;
    for (const auto& account : {"a", "b", "c"}) {
        // The outer value() unwraps the result of the read; an account without a secret is an
        // empty optional and is left out of the map.
        if (auto value = keychain.read(kService, account).value()) keptAfter[account] = *value;
    }
    EXPECT_EQ(keptAfter, c.keptAfter);
    // The loop above reads just three accounts of one service, so the count catches an item stored
    // under any other key.
    EXPECT_EQ(keychain.itemCount(), c.keptAfter.size());
}

const Item a{kService, "a", "secret-a"};
const Item b{kService, "b", "secret-b"};

// Each row shows one outcome. With a unreadable and b fine, the log has readFailed("a") then
// migrated("b"), the legacy store keeps a and the keychain gains b, so one failure does not end
// the run. An empty secret counts as a failed read, since saving an empty value to this keychain
// would store nothing. The NUL case passes a length of 4, as the literal alone would end after
// "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, KeychainMigrationTable,
    ::testing::Values(MigrationCase{"MovesEveryItemInOrder",
                                    {a, b},
                                    {},
                                    {},
                                    false,
                                    {migrated("a"), migrated("b")},
                                    {},
                                    {{"a", "secret-a"}, {"b", "secret-b"}}},
                      MigrationCase{
                          "NothingToDo", {}, {{"a", "kept"}}, {}, false, {}, {}, {{"a", "kept"}}},
                      // The keychain's own value wins; the legacy copy is redundant.
                      MigrationCase{"AlreadyKeptDeletesTheLegacyCopy",
                                    {a},
                                    {{"a", "newer"}},
                                    {},
                                    false,
                                    {migrated("a")},
                                    {},
                                    {{"a", "newer"}}},
                      MigrationCase{"AnUnreadableItemStaysAndTheNextMoves",
                                    {a, b},
                                    {},
                                    {"a"},
                                    false,
                                    {readFailed("a"), migrated("b")},
                                    {a},
                                    {{"b", "secret-b"}}},
                      MigrationCase{"FailedWritesLeaveTheLegacyStoreAsItWas",
                                    {a, b},
                                    {},
                                    {},
                                    true,
                                    {writeFailed("a"), writeFailed("b")},
                                    {a, b},
                                    {}},
                      MigrationCase{"AnItemWithoutAnAccountIsSkippedSilently",
                                    {{kService, std::nullopt, "x"}, b},
                                    {},
                                    {},
                                    false,
                                    {migrated("b")},
                                    {{kService, std::nullopt, "x"}},
                                    {{"b", "secret-b"}}},
                      // The keychain keeps text: these would not come back unchanged.
                      MigrationCase{"ASecretThatIsNotUtf8Stays",
                                    {{kService, "a", "\xff\xfe"}},
                                    {},
                                    {},
                                    false,
                                    {readFailed("a")},
                                    {{kService, "a", "\xff\xfe"}},
                                    {}},
                      MigrationCase{"ASecretWithANulByteStays",
                                    {{kService, "a", std::string("ab\0c", 4)}},
                                    {},
                                    {},
                                    false,
                                    {readFailed("a")},
                                    {{kService, "a", std::string("ab\0c", 4)}},
                                    {}},
                      MigrationCase{"AnEmptySecretStays",
                                    {{kService, "a", ""}},
                                    {},
                                    {},
                                    false,
                                    {readFailed("a")},
                                    {{kService, "a", ""}},
                                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The recorded calls are a listing and a removal with no read between them: finding the account in
// the keychain is enough to drop the legacy copy without fetching its secret.
TEST(KeychainMigration, AnAccountAlreadyKeptIsNotRead) {
    InMemoryLegacySecretStore legacy;
    legacy.add(a);
    InMemoryKeychain keychain;
    ASSERT_TRUE(keychain.save(kService, "a", "newer"));
    migrateKeychainItems(legacy, keychain);
    EXPECT_EQ(legacy.calls(), (std::vector<std::string>{"accounts com.fenwright.Quillmarrow",
                                                        "remove com.fenwright.Quillmarrow/a"}));
}

TEST(KeychainMigration, ASecondRunLogsNothingAndOtherServicesAreNeverTouched) {
    InMemoryLegacySecretStore legacy;
    // One service name extends the migrated one and the other is a prefix of it, both with account
    // "a", so a loose match in either direction would move or remove one of them.
    const Item streamKey{"com.fenwright.Quillmarrow.StreamKey", "a", "stream-key"};
    const Item prefix{"com.fenwright", "a", "other"};
    legacy.add(streamKey);
    legacy.add(a);
    legacy.add(prefix);
    InMemoryKeychain keychain;

    {
        test::LogCapture log;
        migrateKeychainItems(legacy, keychain);
        EXPECT_EQ(log.lines(), std::vector<std::string>{migrated("a")});
    }
    {
        // A fresh capture in its own block keeps the first run's line out of this check.
        test::LogCapture log;
        migrateKeychainItems(legacy, keychain);
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(legacy.items(), (std::vector<Item>{streamKey, prefix}));
    // The calls of both runs are checked: each is either the listing of the one service or an
    // operation on its account "a".
    for (const auto& call : legacy.calls())
        EXPECT_TRUE(call == "accounts com.fenwright.Quillmarrow" ||
                    call.ends_with(" com.fenwright.Quillmarrow/a"))
            << call;
    EXPECT_EQ(keychain.read("com.fenwright.Quillmarrow.StreamKey", "a").value(), std::nullopt);
    // One item in total shows that neither neighbouring service was copied under some other key.
    EXPECT_EQ(keychain.itemCount(), 1u);
}

}  // namespace
}  // namespace qm
