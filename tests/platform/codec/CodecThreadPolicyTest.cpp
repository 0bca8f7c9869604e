/*
 * Checks how many threads an encoder gets for a number of cores and running encoders, first with
 * fixed numbers and then through live leases on the machine's own core count.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "platform/codec/CodecThreadPolicy.h"

namespace qm {
namespace {

TEST(CodecThreadPolicy, EncodersShareTheCoresTheCompositorLeavesAtMostEightEach) {
    struct Case {
        int cores, running, threads;
    };
    // The edges matter most: 20 encoders on 15 cores still get one thread each, and 64 cores with
    // none running stop at eight.
    for (const Case& c : {Case{15, 1, 8}, Case{15, 2, 5}, Case{15, 3, 3}, Case{15, 20, 1},
                          Case{4, 1, 3}, Case{1, 1, 1}, Case{64, 0, 8}}) {
        SCOPED_TRACE(testing::Message() << c.cores << " cores, " << c.running << " running");
        EXPECT_EQ(c.threads, CodecThreadPolicy::threadsFor(c.cores, c.running));
    }
}

TEST(CodecThreadPolicy, ALeaseCountsItsEncoderWhileItLives) {
    // hardware_concurrency() may return 0 when the count is unknown.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_EQ(CodecThreadPolicy::threadsFor(cores, 0), CodecThreadPolicy::scalerThreads());
    std::optional<CodecThreadPolicy::Lease> first, second;
    first.emplace();
    EXPECT_EQ(CodecThreadPolicy::threadsFor(cores, 1), first->threads());
    second.emplace();
    EXPECT_EQ(CodecThreadPolicy::threadsFor(cores, 2), second->threads());
    // The scaler's figure follows the number of live leases, so it must match two here and zero
    // after both resets.
    EXPECT_EQ(CodecThreadPolicy::threadsFor(cores, 2), CodecThreadPolicy::scalerThreads());
    second.reset();
    first.reset();
    EXPECT_EQ(CodecThreadPolicy::threadsFor(cores, 0), CodecThreadPolicy::scalerThreads());
}

}  // namespace
}  // namespace qm
