/*
 * Checks that callables wrapped by a Lifetime stop running once that Lifetime is destroyed or
 * ended, and that tokens report the same change. An owner hands out guarded work directly or
 * through a token, and the token can travel to another thread and wrap work there. The tests call
 * the wrapped work before and after the owner goes, using a counter to show whether the body ran.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Lifetime.h"

namespace qm {
namespace {

TEST(Lifetime, GuardedWorkRunsWhileTheOwnerLivesAndNeverAfter) {
    struct Case {
        const char* name;
        bool destroyOwner;  // otherwise the owner only calls `end`
    };
    for (const auto& c : {Case{"destroyed", true}, Case{"ended", false}}) {
        SCOPED_TRACE(c.name);
        std::optional<Lifetime> owner(std::in_place);
        int runs = 0;
        std::function<void()> work = owner->guard([&] { ++runs; });
        // Copies of guarded work must share the owner's state, so ending the owner silences both.
        const std::function<void()> copy = work;
        const Lifetime::Token token = owner->token();

        work();
        copy();
        EXPECT_EQ(runs, 2);
        EXPECT_FALSE(token.expired());

        if (c.destroyOwner) {
            owner.reset();
        } else {
            owner->end();
        }
        work();
        copy();
        // Calling expired work is allowed and does nothing: the count stays at 2 from the calls
        // made while the owner lived.
        EXPECT_EQ(runs, 2);
        EXPECT_TRUE(token.expired());
    }
}

TEST(Lifetime, GuardForwardsArgumentsAndKeepsMoveOnlyCaptures) {
    Lifetime owner;
    std::vector<std::string> seen;
    // The unique_ptr capture makes this lambda move-only, so guard's result has to be movable
    // without requiring a copy, which a std::function would.
    auto record = owner.guard([&, prefix = std::make_unique<std::string>("got ")](
                                  std::unique_ptr<std::string> text, const std::string& suffix) {
        seen.push_back(*prefix + *text + suffix);
    });
    record(std::make_unique<std::string>("one"), "!");
    auto moved = std::move(record);
    moved(std::make_unique<std::string>("two"), "?");
    EXPECT_EQ(seen, (std::vector<std::string>{"got one!", "got two?"}));

    // Work that moves its own captures out, as a one-shot completion does.
    std::vector<int> delivered;
    auto deliver = owner.guard(
        [&, values = std::vector<int>{1, 2, 3}]() mutable { delivered = std::move(values); });
    deliver();
    EXPECT_EQ(delivered, (std::vector<int>{1, 2, 3}));
}

TEST(Lifetime, ATokenTakenToAnotherThreadGuardsWorkItHandsOnLater) {
    auto owner = std::make_unique<Lifetime>();
    int runs = 0;
    std::function<void()> handedOn;
    // A worker keeps the token, not the owner, and guards the completion it hands back.
    std::thread([token = owner->token(), &runs, &handedOn] {
        // The join right after makes this assignment visible to the test thread before handedOn is
        // called.
        handedOn = token.guard([&runs] { ++runs; });
    }).join();
    handedOn();
    EXPECT_EQ(runs, 1);

    const Lifetime::Token token = owner->token();
    owner.reset();
    bool seenExpired = false;
    std::thread([token, &seenExpired] { seenExpired = token.expired(); }).join();
    EXPECT_TRUE(seenExpired);
    handedOn();
    EXPECT_EQ(runs, 1);
    // A token that was not taken from an owner counts as expired from the start.
    EXPECT_TRUE(Lifetime::Token().expired());
}

}  // namespace
}  // namespace qm
