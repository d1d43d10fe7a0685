#include "tests/app/replay/RunFreefall.hpp"

#include <gmock/gmock.h>

#include <future>
#include <regex>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using Testing::Freefall::RunGame;
using Testing::Freefall::RunOutcome;
using Testing::Freefall::WithoutWallClock;

// The level of every "run N: level L, ..." line, in order.
std::vector<int> LevelsPlayed(const std::string& output) {
    static const std::regex line("run [0-9]+: level ([0-9]+),");
    std::vector<int> levels;
    for (auto m = std::sregex_iterator(output.begin(), output.end(), line); m != std::sregex_iterator(); ++m)
        levels.push_back(std::stoi((*m)[1]));
    return levels;
}

// Each bot plays the level asked for in every run: a win does not move the
// next run on to the level after it (the expert wins level 2 with this seed
// in both runs, the idle bot loses it).
TEST(Bots, EveryBotPlaysTheLevelAskedForInEveryRun) {
    const std::vector<std::string> bots = {"expert", "human", "idle"};
    std::vector<std::future<RunOutcome>> runs;
    for (const std::string& bot : bots)
        runs.push_back(std::async(std::launch::async, [bot] {
            return RunGame("--headless --offline --autoplay --runs 2 --seed 1 --level 2 --bot " + bot);
        }));
    for (size_t i = 0; i < bots.size(); ++i) {
        SCOPED_TRACE(bots[i]);
        const RunOutcome o = runs[i].get();
        ASSERT_EQ(o.status, 0) << o.output;
        EXPECT_EQ(LevelsPlayed(o.output), std::vector<int>({2, 2})) << o.output;
        if (bots[i] == "expert") {
            EXPECT_THAT(o.output, HasSubstr("run 1: level 2, win")) << "no win to move the level on";
        } else if (bots[i] == "idle") {
            EXPECT_THAT(o.output, HasSubstr("summary: 0 wins of 2 runs"));
        }
    }
}

// Without a level asked for, the bot goes on from the stored progress, one level a win.
TEST(Bots, WithoutALevelTheStoredProgressGoesOn) {
    const RunOutcome o = RunGame("--headless --offline --autoplay --runs 2 --seed 5");
    ASSERT_EQ(o.status, 0) << o.output;
    EXPECT_EQ(LevelsPlayed(o.output), std::vector<int>({1, 2})) << o.output;
}

// The human-like bot's chances (its reaction, aim and drags) are drawn from a
// source of its own, seeded with the run: one seed plays the same levels
// however loaded the machine is.
TEST(Bots, TheHumanBotRepeatsForOneSeed) {
    const std::string args = "--headless --offline --autoplay --bot human --runs 2 --seed 11 --level 2";
    auto second = std::async(std::launch::async, [&] { return RunGame(args); });
    const RunOutcome a = RunGame(args), b = second.get();
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(WithoutWallClock(a.output), WithoutWallClock(b.output));
    EXPECT_THAT(a.output, HasSubstr("run 2: level 2"));
}

} // namespace
