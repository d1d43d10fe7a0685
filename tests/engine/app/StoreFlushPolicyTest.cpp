#include "engine/app/StoreFlushPolicy.hpp"

#include <gtest/gtest.h>

#include <vector>

using Engine::StoreFlushPolicy;

namespace {

// Drives the policy frame by frame over a store that holds `pending` writes
// until a flush succeeds; records the times it flushed.
struct Page {
    StoreFlushPolicy policy;
    size_t pending = 0;
    bool flushWorks = true;
    std::vector<double> flushes;

    void Frame(double nowMs) {
        policy.AfterFrame(nowMs, pending, [&] {
            flushes.push_back(nowMs);
            if (flushWorks)
                pending = 0;
            return flushWorks;
        });
    }
    void FramesUntil(double fromMs, double toMs) {
        for (double t = fromMs; t <= toMs; t += 16)
            Frame(t);
    }
};

TEST(StoreFlushPolicyTest, WritesAreFlushedOnceTheOldestIsASecondOld) {
    Page page;
    page.FramesUntil(0, 300);
    EXPECT_TRUE(page.flushes.empty()) << "nothing to flush";
    page.pending = 1;
    page.Frame(320);
    // A burst of writes over the next frames does not restart the wait.
    page.pending = 5;
    page.FramesUntil(336, 1319);
    EXPECT_TRUE(page.flushes.empty()) << "flushed before the first write was a second old";
    page.Frame(1320);
    ASSERT_EQ(page.flushes, std::vector<double>{1320});
    // The next write waits its own second.
    page.pending = 1;
    page.FramesUntil(1400, 2399);
    EXPECT_EQ(page.flushes.size(), 1u);
    page.Frame(2400);
    EXPECT_EQ(page.flushes, (std::vector<double>{1320, 2400}));
}

TEST(StoreFlushPolicyTest, AFailedFlushIsTriedAgainTenSecondsLaterNotEveryFrame) {
    Page page;
    page.flushWorks = false;
    page.pending = 2;
    page.FramesUntil(0, 10999);
    // Due at 1000 (the first frame at or after it), then not again for ten seconds.
    ASSERT_EQ(page.flushes.size(), 1u);
    const double first = page.flushes[0];
    EXPECT_GE(first, 1000);
    EXPECT_LT(first, 1016);
    page.flushWorks = true;
    page.FramesUntil(11000, first + StoreFlushPolicy::RetryMs - 1);
    EXPECT_EQ(page.flushes.size(), 1u);
    page.FramesUntil(first + StoreFlushPolicy::RetryMs, first + StoreFlushPolicy::RetryMs + 20);
    ASSERT_EQ(page.flushes.size(), 2u);
    EXPECT_EQ(page.pending, 0u);
}

TEST(StoreFlushPolicyTest, WritesFlushedElsewhereStartTheWaitAgain) {
    Page page;
    page.pending = 1;
    page.Frame(0);
    // The pause flushed them meanwhile (a hidden page): the next write is new.
    page.pending = 0;
    page.Frame(900);
    page.pending = 1;
    page.FramesUntil(950, 1940);
    EXPECT_TRUE(page.flushes.empty());
    page.Frame(1950);
    EXPECT_EQ(page.flushes, std::vector<double>{1950});
}

} // namespace
