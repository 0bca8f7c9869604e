/*
 * Checks the in-memory keychain's contract that the migration tests lean on: a secret is found by
 * service and account together, saving again replaces it, and a failed save changes nothing.
 */
#include <gtest/gtest.h>

#include "platform/keychain/InMemoryKeychain.h"

namespace qm {
namespace {

TEST(InMemoryKeychain, SavesReplacesAndRemovesItems) {
    InMemoryKeychain keychain;
    const auto service = "com.fenwright.Quillmarrow.StreamKey";
    EXPECT_EQ(keychain.read(service, "a").value(), std::nullopt);
    ASSERT_TRUE(keychain.save(service, "a", "first"));
    ASSERT_TRUE(keychain.save(service, "a", "second"));
    EXPECT_EQ(keychain.read(service, "a").value(), "second");
    // The same account under another service is a separate item.
    EXPECT_EQ(keychain.read("other", "a").value(), std::nullopt);

    // An empty value stores nothing and removes the old item.
    ASSERT_TRUE(keychain.save(service, "a", ""));
    EXPECT_EQ(keychain.read(service, "a").value(), std::nullopt);
    EXPECT_EQ(keychain.itemCount(), 0u);
    // Removing an item that does not exist counts as success.
    EXPECT_TRUE(keychain.remove(service, "missing"));
}

TEST(InMemoryKeychain, AFailedSaveKeepsTheOldSecretAndReportsTheFailure) {
    InMemoryKeychain keychain;
    ASSERT_TRUE(keychain.save("s", "a", "kept"));
    // Switched on after the first save, so there is an old secret to lose.
    keychain.setFailWrites(true);
    const auto result = keychain.save("s", "a", "new");
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_EQ(keychain.read("s", "a").value(), "kept");
}

}  // namespace
}  // namespace qm
