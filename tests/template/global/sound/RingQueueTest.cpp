#include "template/global/sound/RingQueue.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>

namespace {

using Quorvane::Template::Global::Sound::RingQueue;

// Turned over as the sound manager does (front out, back in) with pushes and
// pops mixed in, the ring gives out what a deque does, in the same order, also
// when it grows while its items wrap around the end of its buffer.
TEST(RingQueue, KeepsFirstInFirstOutOrderThroughWrapsAndGrowth) {
    std::mt19937 rng(3);
    RingQueue<int> ring;
    std::deque<int> reference;
    int next = 0;
    for (int step = 0; step < 5000; ++step) {
        const unsigned op = rng() % 10;
        if (op < 4 || reference.empty()) {
            ring.push_back(next);
            reference.push_back(next);
            ++next;
        } else if (op < 7) {
            ASSERT_EQ(ring.front(), reference.front()) << "step " << step;
            ring.pop_front();
            reference.pop_front();
        } else {
            // The per-frame turn.
            ASSERT_EQ(ring.front(), reference.front()) << "step " << step;
            const int v = ring.front();
            ring.pop_front();
            ring.push_back(v);
            reference.pop_front();
            reference.push_back(v);
        }
        ASSERT_EQ(ring.size(), reference.size());
        ASSERT_EQ(ring.empty(), reference.empty());
    }
    while (!reference.empty()) {
        ASSERT_EQ(ring.front(), reference.front());
        ring.pop_front();
        reference.pop_front();
    }
    EXPECT_TRUE(ring.empty());
}

// A dropped item lets go of what it holds at once (a playback's last owner).
TEST(RingQueue, PopAndClearReleaseTheItems) {
    RingQueue<std::shared_ptr<int>> ring;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    ring.push_back(a);
    ring.push_back(b);
    ring.pop_front();
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(b.use_count(), 2);
    ring.clear();
    EXPECT_EQ(b.use_count(), 1);
    EXPECT_TRUE(ring.empty());
    ring.push_back(a);
    EXPECT_EQ(*ring.front(), 1);
}

} // namespace
