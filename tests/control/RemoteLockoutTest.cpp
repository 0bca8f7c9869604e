/*
 * Checks that the failure record is bounded by dropping the oldest address when a new one no
 * longer fits. The manual clock never moves, so no result here comes from time passing.
 */
#include <gtest/gtest.h>

#include "control/remote/RemoteLockout.h"

namespace qm {
namespace {

QHostAddress peer(int n) { return QHostAddress(quint32(0x0A000000 + n)); }  // 10.0.x.y

void fail(RemoteLockout& lockout, const QHostAddress& address, int times) {
    for (int i = 0; i < times; ++i) lockout.recordFailure(address);
}

// A server that runs for hours meets many peers: what it remembers of them stays bounded.
TEST(RemoteLockout, RemembersAtMostTheNewestAddresses) {
    ManualHostClock clock;
    RemoteLockout lockout(clock);
    fail(lockout, peer(0), RemoteLockout::kMaxFailures);
    // One failure short of the limit, so that a single further failure shows later whether this
    // count survived.
    fail(lockout, peer(1), RemoteLockout::kMaxFailures - 1);
    for (int n = 2; n < int(RemoteLockout::kMaxAddresses); ++n) fail(lockout, peer(n), 1);
    EXPECT_TRUE(lockout.isLockedOut(peer(0))) << "all 256 addresses are still remembered";

    // One address too many: peer 0 drops out although it was locked out.
    fail(lockout, peer(int(RemoteLockout::kMaxAddresses)), 1);
    EXPECT_FALSE(lockout.isLockedOut(peer(0))) << "the oldest address is forgotten";
    fail(lockout, peer(1), 1);
    EXPECT_TRUE(lockout.isLockedOut(peer(1))) << "the next oldest kept its failures";

    lockout.clear();
    EXPECT_FALSE(lockout.isLockedOut(peer(1)));
}

}  // namespace
}  // namespace qm
