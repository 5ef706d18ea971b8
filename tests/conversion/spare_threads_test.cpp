/*
 * Checks how offers posted to SpareThreads are run by a thread that lends itself, taken back
 * before that, and ended by Close.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "conversion/spare_threads.h"

namespace skarvo {
namespace {

TEST(SpareThreads, ALendingThreadRunsEachOfferOnceOldestFirstUntilClosed) {
    SpareThreads spare;
    std::vector<int> ran;
    SpareThreads::Offer first([&] { ran.push_back(1); });
    SpareThreads::Offer second([&] { ran.push_back(2); });
    std::promise<void> thirdRan;
    SpareThreads::Offer third([&] {
        ran.push_back(3);
        thirdRan.set_value();
    });
    spare.Post(first);
    spare.Post(second);
    spare.Post(third);
    // Taken back before any thread lends itself: it never runs.
    EXPECT_TRUE(spare.Withdraw(second));

    std::jthread lender([&] { spare.Lend(); });
    // Once the third offer has run it is certainly taken, so Withdraw must fail.
    thirdRan.get_future().wait();
    EXPECT_FALSE(spare.Withdraw(third)) << "an offer that a thread has taken stays taken";
    spare.AwaitEnd(third);
    // Close comes before join because Lend returns only after it. Joining also makes it safe to
    // read ran.
    spare.Close();
    lender.join();
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(SpareThreads, LendingAfterCloseReturnsAtOnce) {
    SpareThreads spare;
    spare.Close();
    spare.Lend();
}

}  // namespace
}  // namespace skarvo
