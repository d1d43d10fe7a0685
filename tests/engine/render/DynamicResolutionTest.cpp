// The dynamic resolution controller's decisions, fed frame times as a
// display would give them; nothing here waits on a clock.
#include "engine/render/DynamicResolution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Engine::DynamicResolution;

namespace {

// `seconds` of frames that each take `frame` seconds.
struct Stretch {
    double frame;
    double seconds;
};

// Feeds the runs in order; the steps down after each run.
std::vector<int> StepsAfterEach(DynamicResolution& d, const std::vector<Stretch>& runs) {
    std::vector<int> steps;
    for (const Stretch& r : runs) {
        for (double t = 0; t < r.seconds - 1e-9; t += r.frame)
            d.AddFrame(r.frame);
        steps.push_back(d.StepsDown());
    }
    return steps;
}

constexpr double Fast = 1.0 / 60; // a 60 Hz display with room to spare
constexpr double Slow = 0.030;

TEST(DynamicResolution, LowersWhenFramesStaySlowForASecondAndRaisesWhenThereIsRoom) {
    struct Case {
        const char* what;
        std::vector<Stretch> runs;
        std::vector<int> steps;
    };
    const Case cases[] = {
        {"steady at 60 Hz", {{Fast, 30}}, {0}},
        {"steady just over the budget", {{0.021, 1.1}}, {1}},
        {"slow for half a second", {{Slow, 0.5}, {Fast, 5}}, {0, 0}},
        {"a second slow, then another", {{Slow, 1.05}, {Slow, 1.1}}, {1, 2}},
        {"slow for long: down to half and no further", {{Slow, 20}}, {4}},
        {"slow, then room: back up a step per two seconds",
         {{Slow, 2.2}, {Fast, 2.1}, {Fast, 2.1}, {Fast, 5}},
         {2, 1, 0, 0}},
        // Between the budget and room (a 55 Hz display, say): kept as it is.
        {"neither slow nor roomy", {{Slow, 1.1}, {0.019, 10}}, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicResolution d;
        EXPECT_EQ(StepsAfterEach(d, c.runs), c.steps);
    }
}

TEST(DynamicResolution, LoneSlowFramesAndPausesAreNotAFrameRate) {
    DynamicResolution d;
    // One frame in four at 100 ms: the median of each second is still fast.
    for (int i = 0; i < 400; ++i)
        EXPECT_FALSE(d.AddFrame(i % 4 == 0 ? 0.1 : Fast));
    // A hidden page's gap, then fast frames: no step down.
    EXPECT_FALSE(d.AddFrame(3.0));
    for (int i = 0; i < 120; ++i)
        EXPECT_FALSE(d.AddFrame(Fast));
    // Slow frames cut by a pause are judged from the pause on.
    for (int i = 0; i < 25; ++i)
        d.AddFrame(Slow);
    d.AddFrame(1.0);
    for (int i = 0; i < 25; ++i)
        d.AddFrame(Slow);
    EXPECT_EQ(d.StepsDown(), 0);
    EXPECT_FLOAT_EQ(d.Factor(), 1.0f);
}

TEST(DynamicResolution, ResetGoesBackToTheFullScale) {
    DynamicResolution d;
    StepsAfterEach(d, {{Slow, 3.5}});
    ASSERT_EQ(d.StepsDown(), 3);
    EXPECT_FLOAT_EQ(d.Factor(), 0.625f);
    d.Reset();
    EXPECT_FLOAT_EQ(d.Factor(), 1.0f);
    // Nothing judged before the reset carries over: half a second slow is not enough.
    StepsAfterEach(d, {{Slow, 0.5}});
    EXPECT_EQ(d.StepsDown(), 0);
}

// A device whose frame time grows with the pixels drawn, on a 60 Hz display,
// on the edge of the budget between two steps: 26 ms at the full scale, 21.3
// ms a step down, 16.7 ms (the display's pace) two steps down. The controller
// settles two steps down; the step up it tries now and then fails, and it
// waits twice as long after each failure.
TEST(DynamicResolution, SettlesBelowTheBudgetInsteadOfFlipping) {
    DynamicResolution d;
    std::vector<double> ups; // when each step up was taken
    double t = 0, aboveSettled = 0;
    while (t < 300) {
        const double f = d.Factor();
        const double frame = std::max(1.0 / 60, 0.006 + 0.02 * f * f);
        const int before = d.StepsDown();
        t += frame;
        if (t > 3 && before < 2)
            aboveSettled += frame;
        if (d.AddFrame(frame) && d.StepsDown() < before) {
            EXPECT_EQ(before, 2) << "a step up at " << t << " s from where it settled";
            ups.push_back(t);
        }
    }
    EXPECT_EQ(d.StepsDown(), 2);
    ASSERT_GE(ups.size(), 3u);
    EXPECT_LE(ups.size(), 7u);
    for (size_t i = 2; i < ups.size(); ++i)
        EXPECT_GT(ups[i] - ups[i - 1], 1.8 * (ups[i - 1] - ups[i - 2]) - 3.0)
            << "the wait before step up " << i << " is about twice the one before";
    EXPECT_LT(aboveSettled, 0.03 * t) << "seconds spent on the failing step";
}

} // namespace
