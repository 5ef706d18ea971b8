#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "conversion/memory_budget.h"

namespace skarvo {
namespace {

TEST(MemoryBudget, AConversionThatCannotFitAloneIsRefused) {
    MemoryBudget budget(100);
    MemoryBudget::Reservation held;
    EXPECT_FALSE(budget.Reserve(101, held));
    EXPECT_TRUE(budget.Reserve(100, held));
}

// The batch never holds more than the budget: a conversion that does not
// fit beside another waits for it and then goes ahead.
TEST(MemoryBudget, AConversionThatFitsOnlyAloneWaitsForTheOthers) {
    MemoryBudget budget(100);
    auto first = std::make_unique<MemoryBudget::Reservation>();
    ASSERT_TRUE(budget.Reserve(60, *first));

    std::atomic<bool> secondHolds{false};
    std::jthread second([&] {
        MemoryBudget::Reservation mine;
        EXPECT_TRUE(budget.Reserve(60, mine));
        secondHolds = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(secondHolds) << "both held 60 of 100 at once";
    first.reset();
    second.join();
    EXPECT_TRUE(secondHolds);

    // Everything was given back.
    MemoryBudget::Reservation all;
    EXPECT_TRUE(budget.Reserve(100, all));
}

}  // namespace
}  // namespace skarvo
