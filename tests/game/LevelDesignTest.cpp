// The levels as data: the first level keeps the thrower's first timings and
// chances, every level throws from its own stream (two levels differ for one
// run seed, one level twice is the same), made levels follow from their
// number, and a broken catalog is reported by name while the game plays on.
#include "game/level/LevelDesign.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/Screen.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <unistd.h>

using namespace Engine;
using Game::ObstacleManager;
namespace fs = std::filesystem;

namespace {

// The game's thrower as the shared sky sets it up (its bottom points, the
// level designs, the coin of the patterns), the camera where it is during
// play, and her.
const char* ThrowerScene = R"({ "objects": [
  { "name": "Camera", "transform": { "Position": [0, -11.5, -6.3], "Rotation": [62, 0, 0] },
    "components": [ { "type": "Engine.Camera", "FieldOfView": 60 } ] },
  { "name": "SpawnPoint", "transform": { "Position": [0, -8, 3] } },
  { "name": "Top", "transform": { "Position": [0, 20, 0] } },
  { "name": "Bottom", "transform": { "Position": [0, -42, 0] },
    "components": [ { "type": "Game.WayLine",
      "Lines": ["Bottom/P0", "Bottom/P1", "Bottom/P2", "Bottom/P3", "Bottom/P4", "Bottom/P5", "Bottom/P6"] } ],
    "children": [
      { "name": "P0", "transform": { "Position": [-1.8, 0, -3.8] } },
      { "name": "P1", "transform": { "Position": [1.4, 0, -2.6] } },
      { "name": "P2", "transform": { "Position": [0.0, 0, -1.0] } },
      { "name": "P3", "transform": { "Position": [-1.1, 0, 0.6] } },
      { "name": "P4", "transform": { "Position": [1.9, 0, 1.8] } },
      { "name": "P5", "transform": { "Position": [-0.4, 0, 3.2] } },
      { "name": "P6", "transform": { "Position": [1.0, 0, 4.4] } } ] },
  { "name": "Girl", "transform": { "Position": [0, -20, 0] } },
  { "name": "Thrower", "components": [ { "type": "Game.ObstacleManager", "SpawnPoint": "SpawnPoint",
      "Top": "Top", "Bottom": "Bottom", "Character": "Girl", "Levels": "Levels", "CoinItem": "@Coin",
      "AllItem": ["@Crate", "@Barrel", "@Tyre", "@Anvil", "@Coin", "@Coin"] } ] }
] })";

// Gives each test a fresh world with the thrower scene loaded. Trace plays one level for one seed
// and returns what was thrown; the tests then judge that record instead of the objects in flight.
class LevelDesignTest : public ::testing::Test {
protected:
    void SetUp() override { Load(); }

    void Load() {
        // Set before the scene loads, so that nothing depends on a screen size left by an earlier
        // test.
        Screen::SetSize(540, 960);
        ASSERT_TRUE(tw->LoadSceneText("Levels", ThrowerScene));
        thrower = tw->Find("Thrower")->GetComponent<ObstacleManager>();
        girl = tw->Find("Girl");
        tw->Step(1);
    }

    // The throws of the zero-based level `level` over `seconds` of throwing, for the run seed `seed`.
    std::vector<ObstacleManager::ThrowRecord> Trace(int level, uint64_t seed, float seconds,
                                                    float dt = 0.05f) {
        // Clears obstacles still in the scene from an earlier trace, so that each run starts with
        // none.
        for (GameObject* r : World::Get().GetActiveScene().GetRootGameObjects())
            if (r->GetComponent<Game::Obstacle>())
                DestroyImmediate(r);
        // The order matters: the run seed has to be in place before BeginLevel, since the level's
        // throws follow from it. StartGame then starts the throwing.
        Random::InitState(seed);
        thrower->BeginLevel(level);
        thrower->StartGame();
        // What is thrown is all these look at: each throw is cleared away as it comes.
        for (float t = 0; t < seconds; t += dt) {
            // The step dt is also the resolution of the recorded times: at 0.05 a throw due at
            // 1.02 s is seen in the frame that ends at 1.05 s.
            tw->Step(1, dt);
            for (GameObject* r : World::Get().GetActiveScene().GetRootGameObjects())
                if (r->GetComponent<Game::Obstacle>())
                    DestroyImmediate(r);
        }
        // Returned by value, so a test can keep one trace while the next call makes the thrower
        // record another.
        return thrower->Thrown();
    }

    std::unique_ptr<Testing::TestWorld> tw = std::make_unique<Testing::TestWorld>();
    // Points into the world held by tw and is valid only while that world exists.
    ObstacleManager* thrower = nullptr;
    GameObject* girl = nullptr;
};

TEST_F(LevelDesignTest, TheFirstLevelKeepsTheThrowersTimingsAndChances) {
    // Read before any trace, so these are the settings the thrower has after loading; the traces
    // below all play level 0 too.
    const Game::LevelDesign d = thrower->Design();
    std::map<std::string, int> picks;
    std::vector<float> gaps;
    int drawn = 0;
    // Forty runs of 30 s with a mean gap near 1.075 s give about 28 throws each, some 1,100 in
    // all. The check for more than 600 leaves wide room and still guards the statistics below.
    constexpr int Seeds = 40;
    for (uint64_t seed = 1; seed <= Seeds; ++seed) {
        const auto trace = Trace(0, seed, 30);
        // A negative time stands for no throw yet in this run, so a gap is never measured across
        // two seeds.
        float last = -1;
        for (const auto& t : trace) {
            // Patterned throws follow the coin patterns' own times and would distort both the gaps
            // and the shares.
            if (t.patterned)
                continue;
            // The first throw may come up to one 0.05 s frame late, hence 0.051. Later throws add
            // a gap only if time has moved on, so two throws in one frame do not count as a gap of
            // zero.
            if (last < 0)
                EXPECT_NEAR(t.at, 1.0f, 0.051f)
                    << "seed " << seed << ": the first throw a second after the start";
            else if (t.at > last)
                gaps.push_back(t.at - last);
            last = t.at;
            ++picks[t.item];
            ++drawn;
        }
    }
    ASSERT_GT(drawn, 600);
    // The level's own settings, as the first level always had them.
    struct Setting {
        const char* name;
        float value, expected;
    };
    const Setting settings[] = {{"first throw", d.FirstThrow, 1},
                                {"shortest interval", d.IntervalMin, 0.1f},
                                {"longest interval", d.IntervalMax, 2},
                                {"speed", d.Speed, 20},
                                {"lead", d.Lead, 1.2f},
                                {"length", d.Length, 117}};
    for (const Setting& s : settings)
        EXPECT_FLOAT_EQ(s.value, s.expected) << s.name;
    // The intervals drawn: uniform between a tenth of a second and two (a
    // frame of 0.05 s rounds each up).
    float lo = 10, hi = 0, sum = 0;
    for (float g : gaps) {
        lo = std::min(lo, g);
        hi = std::max(hi, g);
        sum += g;
    }
    // The outer bounds are the drawn range with one frame added at the top: 2 + 0.05 = 2.05.
    EXPECT_GE(lo, 0.1f - 1e-3f);
    EXPECT_LE(hi, 2.05f + 1e-3f);
    // Together with the next check this shows that the draws reach both ends of the range and do
    // not just bunch up in the middle.
    EXPECT_LT(lo, 0.2f);
    EXPECT_GT(hi, 1.9f);
    // The mean of 0.1 and 2 is 1.05, and rounding up to a 0.05 s frame adds half a frame on
    // average, 0.025, so about 1.075 is expected.
    EXPECT_NEAR(sum / static_cast<float>(gaps.size()), 1.05f + 0.025f, 0.08f);
    // Equal chance among the six entries of the sky's list (the coin is listed twice).
    const std::map<std::string, float> shares = {{"Crate", 1 / 6.0f},
                                                 {"Barrel", 1 / 6.0f},
                                                 {"Tyre", 1 / 6.0f},
                                                 {"Anvil", 1 / 6.0f},
                                                 {"Coin", 2 / 6.0f}};
    // Over some 1,100 throws a share of 1/6 has a standard deviation of about 0.011, so 0.035 is
    // roughly three of them. The seeds are fixed, so the outcome does not vary from run to run.
    for (const auto& [item, share] : shares)
        EXPECT_NEAR(static_cast<float>(picks[item]) / static_cast<float>(drawn), share, 0.035f) << item;
    // The loop above adds a missing name to picks with a count of 0, so the size can differ from
    // the table only through an item that is not in it.
    EXPECT_EQ(picks.size(), shares.size()) << "nothing else is thrown at the first level";
}

TEST_F(LevelDesignTest, EachLevelThrowsFromItsOwnStream) {
    // Two traces are the same when they have equal length and each pair agrees in item, in time
    // and in crossing point, the last two within 1e-4.
    auto same = [](const std::vector<ObstacleManager::ThrowRecord>& a,
                   const std::vector<ObstacleManager::ThrowRecord>& b) {
        // Also keeps the loop below from reading past the end of the shorter trace.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].item != b[i].item || std::abs(a[i].at - b[i].at) > 1e-4f ||
                glm::length(a[i].crossing - b[i].crossing) > 1e-4f)
                return false;
        return true;
    };
    for (uint64_t seed : {7ull, 12345ull}) {
        SCOPED_TRACE(seed);
        // Level 5 is played between the two runs of level 0, so their equality also shows that
        // nothing carries over from one level to the next.
        const auto first = Trace(0, seed, 20);
        const auto fifth = Trace(5, seed, 20);
        const auto firstAgain = Trace(0, seed, 20);
        // The catalog lists 20 levels, so index 36 is a made one.
        const auto made = Trace(36, seed, 20);
        const auto madeAgain = Trace(36, seed, 20);
        // Two empty traces would compare as equal, so the comparisons mean something only if
        // enough was thrown.
        ASSERT_GT(first.size(), 10u);
        EXPECT_TRUE(same(first, firstAgain));
        EXPECT_TRUE(same(made, madeAgain));
        EXPECT_FALSE(same(first, fifth));
        EXPECT_FALSE(same(fifth, made));
    }
    // Another run seed, another trace of the same level.
    EXPECT_FALSE(same(Trace(3, 1, 20), Trace(3, 2, 20)));
}

// Crossings are measured from the origin of the horizontal plane, and the scene puts her at x = 0,
// z = 0, so the length of a crossing is its distance from her.
TEST_F(LevelDesignTest, TheFirstThrowsOfALevelKeepAwayFromHer) {
    for (int level : {0, 4, 12}) {
        for (uint64_t seed = 1; seed <= 15; ++seed) {
            const auto trace = Trace(level, seed, 12);
            // Must be read after Trace, whose BeginLevel is what makes the thrower take up this
            // level's design.
            const int teach = thrower->Design().Teach;
            int obstacles = 0;
            for (const auto& t : trace) {
                // Coins and patterned throws neither have to keep away nor use up the Teach count.
                if (t.patterned || t.item == "Coin")
                    continue;
                // Checks the first Teach obstacles and stops at the next: with Teach at 3, the
                // fourth one ends the loop. The increment also makes the number in the message
                // count from 1.
                if (obstacles++ >= teach)
                    break;
                EXPECT_GE(glm::length(t.crossing), 2.5f)
                    << "level " << level + 1 << ", seed " << seed << ": throw " << obstacles << " " << t.item;
            }
        }
    }
}

TEST_F(LevelDesignTest, NewKindsComeInEveryFewLevelsAndLevelsGetHarder) {
    const auto* catalog = AssetDatabase::Load<Game::LevelCatalog>("Levels");
    ASSERT_NE(catalog, nullptr);
    // An empty text means the catalog found nothing wrong with itself.
    EXPECT_EQ(catalog->Problem(), "");
    ASSERT_EQ(catalog->Levels.size(), 20u);
    // The level each kind first shows up at.
    std::map<std::string, int> firstAt;
    // Levels are visited in rising order and try_emplace keeps an existing entry, so each kind
    // stays with the first level that can throw it. A weight of 0 does not count as being thrown.
    for (int level = 0; level < 20; ++level)
        for (const Game::LevelThrow& t : catalog->Design(level).Throws)
            if (t.Weight > 0)
                firstAt.try_emplace(t.Item, level + 1);
    std::vector<int> intro;
    // Kinds of the first level are the starting set, not introductions.
    for (const auto& [item, at] : firstAt)
        if (at > 1)
            intro.push_back(at);
    // The map is ordered by item name, not by level, so the levels must be sorted before
    // neighbours are compared.
    std::sort(intro.begin(), intro.end());
    ASSERT_GE(intro.size(), 5u) << "five kinds or more beyond the first level's";
    for (size_t i = 1; i < intro.size(); ++i) {
        // The lower bound also rules out two kinds at one level, as their gap would be 0. Levels
        // 3, 5, 8 would pass, while 3, 4 or 3, 7 would not.
        EXPECT_GE(intro[i] - intro[i - 1], 2) << "one new kind at a time";
        EXPECT_LE(intro[i] - intro[i - 1], 3) << "and not long without one";
    }
    // Harder step by step, and made levels keep rising slowly to the ceiling and stop there.
    float lastInterval = 10, lastLead = 10;
    // Takes every fifth level, from index 0 to 115; those from index 20 on are made. The starting
    // values of 10 let the first level pass.
    for (int level = 0; level < 120; level += 5) {
        const Game::LevelDesign d = catalog->Design(level);
        SCOPED_TRACE(level + 1);
        const float interval = (d.IntervalMin + d.IntervalMax) / 2;
        // The mean interval may rise by up to 0.06 s, and the lead by 0.04, from one sampled level
        // to the next, so small ups and downs are allowed in a falling trend.
        EXPECT_LE(interval, lastInterval + 0.06f);
        EXPECT_LE(d.Lead, lastLead + 0.04f);
        EXPECT_GE(d.Lead, 0.7f);
        // No level may throw much faster than the ceiling: its mean interval stays at 90% of the
        // ceiling's or more.
        EXPECT_GE(interval, (catalog->Ceiling.IntervalMin + catalog->Ceiling.IntervalMax) / 2 * 0.9f);
        lastInterval = interval;
        lastLead = d.Lead;
    }
    // A made level is the same every time it is asked for.
    const Game::LevelDesign a = catalog->Design(36), b = catalog->Design(36);
    EXPECT_EQ(a.Throws.size(), b.Throws.size());
    EXPECT_FLOAT_EQ(a.IntervalMax, b.IntervalMax);
    EXPECT_FLOAT_EQ(a.Length, b.Length);
    // Stops the test on a mismatch, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(a.Coins.size(), b.Coins.size());
    for (size_t i = 0; i < a.Coins.size(); ++i)
        EXPECT_EQ(a.Coins[i].From, b.Coins[i].From);
}

// Coin patterns: where their coins cross her height draws the pattern's shape.
TEST_F(LevelDesignTest, CoinPatternsLeadAcrossThePlayArea) {
    const auto* catalog = AssetDatabase::Load<Game::LevelCatalog>("Levels");
    ASSERT_NE(catalog, nullptr);
    int lines = 0, arcs = 0, rings = 0, risky = 0;
    for (int level : {0, 3, 11}) {
        const Game::LevelDesign d = catalog->Design(level);
        // Runs until 3 s after the start of the last listed pattern so that its coins are thrown
        // too; this needs a non-empty list whose last entry starts latest. The finer 1/60 s step
        // places each coin more exactly than the default.
        const auto trace = Trace(level, 3, d.Coins.back().At + 3, 1.0f / 60.0f);
        for (const Game::CoinPattern& p : d.Coins) {
            SCOPED_TRACE(testing::Message() << "level " << level + 1 << " pattern at " << p.At);
            std::vector<Vector2> coins;
            bool beside = false;
            // Picks this pattern's throws by time, from At on for Count spacings. With At 4,
            // Spacing 0.2 and Count 5 the window runs from 3.999 to 5.02 s. Patterns must not
            // overlap in time, or their coins would be counted together.
            for (const auto& t : trace)
                if (t.patterned && t.at >= p.At - 1e-3f && t.at <= p.At + p.Spacing * p.Count + 0.02f) {
                    // Anything patterned that is not a coin is the obstacle that goes with the
                    // pattern.
                    if (t.item == "Coin")
                        coins.push_back(t.crossing);
                    else
                        beside = true;
                }
            // Ends the test on a wrong number, since the shape checks below need the complete
            // pattern and use its first and last coin.
            ASSERT_EQ(coins.size(), static_cast<size_t>(p.Count));
            // Each a step on from the last, none far: a way she can follow.
            for (size_t i = 1; i < coins.size(); ++i) {
                const float step = glm::length(coins[i] - coins[i - 1]);
                EXPECT_GT(step, 0.3f);
                EXPECT_LT(step, 1.6f);
            }
            const float across = glm::length(coins.back() - coins.front());
            switch (p.Shape) {
            case Game::CoinShape::Line: {
                ++lines;
                EXPECT_GT(across, 2.0f) << "from one side to the other";
                const Vector2 dir = (coins.back() - coins.front()) / across;
                // (-dir.y, dir.x) is the unit normal of the line from first to last coin, so the
                // dot product is a coin's sideways distance from it. With dir (1, 0), a coin at
                // (1, 0.03) from the first is 0.03 off.
                for (const Vector2& c : coins)
                    EXPECT_NEAR(std::abs(glm::dot(c - coins.front(), Vector2(-dir.y, dir.x))), 0, 0.05f);
                break;
            }
            case Game::CoinShape::Arc: {
                ++arcs;
                EXPECT_GT(across, 2.0f);
                const Vector2 dir = (coins.back() - coins.front()) / across;
                // Measures how far the middle coin, index 3 of 7 for example, lies off the
                // straight line. The sign tells the side, and the check ignores it because an arc
                // may bend either way.
                const float bulge = glm::dot(coins[coins.size() / 2] - coins.front(), Vector2(-dir.y, dir.x));
                EXPECT_GT(std::abs(bulge), 0.4f) << "it bends away from the straight way";
                break;
            }
            case Game::CoinShape::Ring: {
                ++rings;
                // Coins spaced evenly round a circle average to its centre, so the centre need not
                // be known; each coin must then lie at Radius from it.
                Vector2 centre(0);
                for (const Vector2& c : coins)
                    centre += c / static_cast<float>(coins.size());
                for (const Vector2& c : coins)
                    EXPECT_NEAR(glm::length(c - centre), p.Radius, 0.05f);
                break;
            }
            }
            // Works both ways: a risky pattern without its obstacle fails just like an ordinary
            // pattern with one.
            EXPECT_EQ(beside, p.Risky) << "an obstacle right beside a risky pattern only";
            risky += beside;
        }
    }
    // Without these counts the shape checks could pass merely because no sampled level had that
    // shape or a risky pattern.
    EXPECT_GT(lines, 0);
    EXPECT_GT(arcs, 0);
    EXPECT_GT(rings, 0);
    EXPECT_GT(risky, 0);
}

// A catalog that cannot be used is reported, naming the file and the item,
// and the level is played with the first level's timings.
TEST(LevelCatalogFile, ABrokenCatalogIsNamedAndTheGameThrowsOnWithTheDefaults) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path folder = fs::path(::testing::TempDir()) / ("ff_levels_" + std::to_string(::getpid()));
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "prefabs");
    // The folder gets just the layers and the one template the scene throws, so the level catalog
    // is the only thing in it that is broken.
    fs::copy_file(Testing::TestWorld::AssetsDir() / "data" / "Layers.json", folder / "data" / "Layers.json");
    fs::copy_file(Testing::TestWorld::AssetsDir() / "prefabs" / "Crate.json",
                  folder / "prefabs" / "Crate.json");
    const char* scene = R"({ "objects": [
      { "name": "SpawnPoint", "transform": { "Position": [0, -8, 3] } },
      { "name": "Bottom", "transform": { "Position": [0, -42, 0] },
        "components": [ { "type": "Game.WayLine", "Lines": ["Bottom/P0"] } ],
        "children": [ { "name": "P0", "transform": { "Position": [1, 0, 1] } } ] },
      { "name": "Girl", "transform": { "Position": [0, -20, 0] } },
      { "name": "Thrower", "components": [ { "type": "Game.ObstacleManager", "SpawnPoint": "SpawnPoint",
          "Bottom": "Bottom", "Character": "Girl", "Levels": "Levels", "AllItem": ["@Crate"] } ] }
    ] })";
    // Pairs the content of a broken catalog with the text that some logged error must contain.
    struct Case {
        const char* file;
        const char* named;
    };
    // The cases range from bad values and an unknown template to a misspelled field and text that
    // breaks off. Messages about a level's content count from 1, so the second entry is level 2,
    // while the field path for the misspelling counts from 0.
    const Case cases[] = {
        {R"({"type": "Game.LevelCatalog", "Levels": [{"Throws": [{"Item": "Crate"}]}, {"Speed": -3}]})",
         "Levels: level 2: \"Speed\""},
        {R"({"type": "Game.LevelCatalog", "Levels": [{"Throws": [{"Item": "Crat", "Weight": 2}]}]})",
         "Levels: level 1: throw 1: there is no object template \"Crat\""},
        {R"({"type": "Game.LevelCatalog", "Levels": [{"Lead": 0.2}]})", "Levels: level 1: \"Lead\""},
        {R"({"type": "Game.LevelCatalog", "Levels": [{"Coins": [{"Count": 0}]}]})",
         "Levels: level 1: coin pattern 1"},
        {R"({"type": "Game.LevelCatalog", "Levels": [{"Speeed": 20}]})",
         "Levels.json, field 'Levels[0].Speeed'"},
        {R"({"type": "Game.LevelCatalog", "Levels": [)", "Levels.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the world below reads it.
        std::ofstream(folder / "data" / "Levels.json", std::ios::trunc) << c.file;
        {
            // Each case gets a world of its own, gone before the next file is written, so no
            // catalog loaded earlier can be reused.
            Testing::TestWorld tw(folder);
            ASSERT_TRUE(tw.LoadSceneText("Throw", scene));
            auto* thrower = tw.Find("Thrower")->GetComponent<ObstacleManager>();
            // Index 1 is the entry at fault in the first case and does not exist in the others;
            // the default timings are expected either way.
            thrower->BeginLevel(1);
            std::string errors;
            // Joins all errors, so the test does not depend on which message names the fault or on
            // how many there are.
            for (const std::string& m : tw.Log().Messages(LogLevel::Error))
                errors += m + "\n";
            EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
            // The first level's timings, and throwing goes on.
            EXPECT_FLOAT_EQ(thrower->Design().IntervalMax, 2);
            EXPECT_FLOAT_EQ(thrower->Design().Lead, 1.2f);
            thrower->StartGame();
            // The first throw is due after 1 s and the next at most 2 s later, so even the longest
            // draw gives two throws within about 3 of these 5 seconds.
            tw.Advance(5);
            EXPECT_GE(thrower->Thrown().size(), 2u);
        }
    }
    // With an error code remove_all reports trouble instead of throwing, so a failed cleanup does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
