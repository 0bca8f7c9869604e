/*
 * Runs the migration against a real Secret Service on a private D-Bus, with secret-tool as an
 * independent client. One long test goes through the stages in order, each relying on what the
 * last one left: a bus without a keyring, a keyring filled with legacy items, the migration, and a
 * final run with nothing left to move. The legacy store and the keychain talk to the same service,
 * so items are told apart by their attributes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "ChildProcess.h"
#include "LogCapture.h"
#include "QtEvents.h"
#include "SecretServiceDaemon.h"
#include "platform/keychain/KeychainMigration.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/keychain/SecretServiceLegacyStore.h"

namespace qm {
namespace {

constexpr auto kService = "com.fenwright.Quillmarrow";
constexpr auto kStreamKeys = "com.fenwright.Quillmarrow.StreamKey";

std::string migrated(const std::string& account) {
    return "QMKeychain: migrated com.fenwright.Quillmarrow/" + account +
           " to the data-protection keychain";
}

// Lists are sorted before comparing so that the tests do not depend on the order in which the
// service returns items.
std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> legacyAccounts(SecretServiceLegacyStore& legacy) {
    std::vector<std::string> accounts;
    // An item without an account shows up as "?" instead of dropping out of the comparison.
    for (const auto& account : legacy.accounts(kService)) accounts.push_back(account.value_or("?"));
    return sorted(accounts);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(SecretServiceMigration, LegacyItemsMoveWithTheirSecretsAndNothingElseIsTouched) {
    // The test needs real programs, so it is skipped, not failed, where one is missing.
    for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool"}) {
        if (!test::isInstalled(program)) GTEST_SKIP() << program << " is not installed";
    }
    test::ensureCoreApplication();
    test::SecretServiceDaemon service;
    ASSERT_TRUE(service.busRunning());
    SecretServiceLegacyStore legacy;
    SecretServiceKeychain keychain;

    {
        // No Secret Service on the bus: the launch goes on at once.
        test::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        migrateKeychainItems(legacy, keychain);
        // The bound catches a launch held up by a D-Bus call waiting for its timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(log.lines().empty());
    }

    ASSERT_TRUE(service.startKeyring());
    // ASSERT_EQ returns from this lambda alone, so a failed store marks the test as failed but
    // does not stop it.
    const auto store = [&](const char* itemService, const char* account,
                           const std::string& secret) {
        ASSERT_EQ(
            service
                .secretTool({"store", "--label=legacy", "service", itemService, "account", account},
                            secret)
                .exitCode,
            0);
    };
    store(kService, "operator", "legacy-secret");
    store(kService, "already", "older");
    store(kService, "binary", "\xff\xfe");
    store(kStreamKeys, "operator", "stream-key");
    // Now "already" exists twice under one service and account, as a legacy item and as the
    // keychain's own.
    ASSERT_TRUE(keychain.save(kService, "already", "newer"));
    // The search matches the service exactly and leaves the keychain's own items out.
    EXPECT_EQ(legacyAccounts(legacy), (std::vector<std::string>{"already", "binary", "operator"}));

    {
        test::LogCapture log;
        migrateKeychainItems(legacy, keychain);
        EXPECT_EQ(sorted(log.lines()),
                  sorted({migrated("operator"), migrated("already"),
                          "QMKeychain: legacy read declined/failed for "
                          "com.fenwright.Quillmarrow/binary — will retry next launch"}));
    }
    EXPECT_EQ(keychain.read(kService, "operator").value(), "legacy-secret");
    EXPECT_EQ(keychain.read(kService, "already").value(), "newer");
    EXPECT_EQ(keychain.read(kService, "binary").value(), std::nullopt);
    EXPECT_EQ(legacyAccounts(legacy), std::vector<std::string>{"binary"});
    // Seen from another client: the two moved items carry the access group, the binary one stays
    // as it was, the stream key is untouched.
    const auto listed = service.secretTool({"search", "--all", "service", kService});
    // Four items had this service before the run: three legacy ones and the keychain's "already".
    // The older "already" is gone and "operator" was replaced by a keychain item, which leaves
    // three, two of them with an access group.
    EXPECT_EQ(occurrences(listed.errorOutput, "attribute.service = "), 3u) << listed.errorOutput;
    EXPECT_EQ(occurrences(listed.errorOutput, "attribute.accessGroup = "), 2u)
        << listed.errorOutput;
    EXPECT_EQ(service.secretTool({"lookup", "service", kService, "account", "binary"}).output,
              "\xff\xfe");
    EXPECT_EQ(service.secretTool({"lookup", "service", kStreamKeys, "account", "operator"}).output,
              "stream-key");

    {
        test::LogCapture log;
        // This asks just that the read succeeds; finding no value is a success too.
        ASSERT_TRUE(keychain.read(kService, "binary"));
        // Clears the last legacy item, so the run below has nothing to retry and logs nothing.
        service.secretTool({"clear", "service", kService, "account", "binary"});
        migrateKeychainItems(legacy, keychain);
        EXPECT_TRUE(log.lines().empty());
    }
}

}  // namespace
}  // namespace qm
