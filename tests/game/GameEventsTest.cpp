// Listeners that come and go while an event is being told.
#include "game/feedback/GameEvents.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Ping {
    int n = 0;
};

TEST(GameSignal, ListenersAddedOrRemovedDuringARaiseTakeEffectFromTheNextOne) {
    Game::GameSignal<Ping> signal;
    // (listener, event) in the order heard.
    std::vector<std::pair<char, int>> heard;
    int a = 0, b = 0, c = 0;
    signal.Add(&a, [&](const Ping& p) {
        heard.emplace_back('a', p.n);
        if (p.n == 1) {
            signal.Remove(&b); // not called any more, even in this raise
            signal.Add(&c, [&](const Ping& q) { heard.emplace_back('c', q.n); });
        }
    });
    signal.Add(&b, [&](const Ping& p) { heard.emplace_back('b', p.n); });
    using Heard = std::vector<std::pair<char, int>>;
    signal.Raise({1});
    EXPECT_EQ(heard, (Heard{{'a', 1}}));
    signal.Raise({2});
    EXPECT_EQ(heard, (Heard{{'a', 1}, {'a', 2}, {'c', 2}}));
    EXPECT_EQ(signal.ListenerCount(), 2u);
    signal.Remove(&a);
    signal.Remove(&c);
    signal.Raise({3});
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(signal.ListenerCount(), 0u);
}

} // namespace
