#include "tests/app/replay/RunFreefall.hpp"

#include <gmock/gmock.h>

#include <future>
#include <string>

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using Testing::Freefall::RunGame;
using Testing::Freefall::RunOutcome;
using Testing::Freefall::WithoutWallClock;

// The same seed plays the same game, also with the simulated ad network on:
// its events come at frame boundaries, never on its thread's own timing. Two
// runs side by side load the machine unevenly, which used to change the coins
// from the third run on.
TEST(SeededRuns, RepeatExactlyOnlineAndOffline) {
    for (const char* network : {"--online", "--offline"}) {
        SCOPED_TRACE(network);
        const std::string args = std::string("--headless --autoplay --runs 4 --seed 7 ") + network;
        auto second = std::async(std::launch::async, [&] { return RunGame(args); });
        const RunOutcome a = RunGame(args), b = second.get();
        ASSERT_EQ(a.status, 0) << a.output;
        ASSERT_EQ(b.status, 0) << b.output;
        EXPECT_EQ(WithoutWallClock(a.output), WithoutWallClock(b.output));
        EXPECT_THAT(a.output, HasSubstr("run 4: "));
    }
}

// A bot's run ends with the lines every run ends with, after its summary.
TEST(SeededRuns, AutoplayPrintsTheFramesAfterTheSummary) {
    const RunOutcome o = RunGame("--headless --autoplay --runs 1 --seed 3 --offline");
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_THAT(o.output,
                MatchesRegex("(.|\n)*summary: [^\n]*\nframes run: [1-9][0-9]*\nsimulated seconds: "
                             "[1-9][0-9]*\\.[0-9]{3}\nframes per second \\(wall clock\\): [0-9.]+\n"));
}

} // namespace
