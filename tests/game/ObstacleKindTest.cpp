// A kind of thrown object is an object template carrying its own Obstacle
// settings plus a line in the thrower's list; whatever the kind, what it
// answers about its path (which the ring marker and the bots show and use)
// is where and when it really crosses the character's height.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/Screen.hpp"
#include "game/obstacles/DepthCue.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

constexpr float Dt = 1.0f / 60.0f;
constexpr float HerHeight = -20;

// The kinds the game ships, and one more made as a new kind is made: a heavy
// block that drops twice as fast and does not come back up.
const char* const ShippedKinds[] = {"Crate",      "Barrel",     "Tyre",       "Anvil",      "Coin",
                                    "HeavyAnvil", "BouncyTyre", "DriftCrate", "BarrelPair", "Bird"};
const char* PlummetTemplate = R"({
  "object": {
    "name": "Plummet",
    "components": [
      { "type": "Engine.MeshRenderer", "Mesh": "@Box", "Color": "#333333" },
      { "type": "Engine.MeshCollider", "Mesh": "@Box", "Convex": true },
      { "type": "Game.DepthCue", "Size": 1.5 },
      { "type": "Game.Obstacle", "Speed": 40, "Mass": 6, "RisesAgain": false }
    ]
  }
})";

// The thrower as the game scene places it (spawn under the airplane, the
// bottom line far below her, the top far above), the camera where it settles
// during play, and a level that throws every kind equally often.
const char* ThrowerScene = R"({ "objects": [
  { "name": "Camera", "transform": { "Position": [0, -11.5, -6.3], "Rotation": [62, 0, 0] },
    "components": [ { "type": "Engine.Camera", "FieldOfView": 60 } ] },
  { "name": "SpawnPoint", "transform": { "Position": [0, -8, 3] } },
  { "name": "Top", "transform": { "Position": [0, 20, 0] } },
  { "name": "Bottom", "transform": { "Position": [0, -42, 0] },
    "components": [ { "type": "Game.WayLine", "Lines": ["Bottom/P0", "Bottom/P1", "Bottom/P2", "Bottom/P3"] } ],
    "children": [
      { "name": "P0", "transform": { "Position": [-1.8, 0, -3.8] } },
      { "name": "P1", "transform": { "Position": [1.4, 0, -1.0] } },
      { "name": "P2", "transform": { "Position": [-0.4, 0, 3.2] } },
      { "name": "P3", "transform": { "Position": [1.9, 0, 1.8] } } ] },
  { "name": "Girl", "transform": { "Position": [0, -20, 0] } },
  { "name": "Thrower", "components": [ { "type": "Game.ObstacleManager", "SpawnPoint": "SpawnPoint",
      "Top": "Top", "Bottom": "Bottom", "Character": "Girl",
      "AllItem": ["@Crate", "@Barrel", "@Tyre", "@Anvil", "@Coin", "@HeavyAnvil", "@BouncyTyre",
                  "@DriftCrate", "@BarrelPair", "@Bird", "@Plummet"] } ] }
] })";

class ObstacleKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("ff_obstacle_kinds_" + std::to_string(::getpid()));
        fs::create_directories(folder / "prefabs");
        fs::create_directories(folder / "data");
        // The game's layer names ("Coin", "Obstacle") come with its data.
        fs::copy_file(Testing::TestWorld::AssetsDir() / "data" / "Layers.json",
                      folder / "data" / "Layers.json");
        // The shipped kinds as they are, and one more file for the new kind.
        for (const char* kind : ShippedKinds)
            fs::copy_file(Testing::TestWorld::AssetsDir() / "prefabs" / (std::string(kind) + ".json"),
                          folder / "prefabs" / (std::string(kind) + ".json"));
        std::ofstream(folder / "prefabs" / "Plummet.json") << PlummetTemplate;
        tw = std::make_unique<Testing::TestWorld>(folder);
        Screen::SetSize(540, 960);
        ASSERT_TRUE(tw->LoadSceneText("Throw", ThrowerScene));
        thrower = tw->Find("Thrower")->GetComponent<Game::ObstacleManager>();
    }
    void TearDown() override {
        tw.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    fs::path folder;
    std::unique_ptr<Testing::TestWorld> tw;
    Game::ObstacleManager* thrower = nullptr;
};

struct Tracked {
    std::string kind;
    Vector3 first{0};
    float lastY = 0;
    // What it said about its next crossing, at least a fifth of a second ahead.
    bool predicted = false;
    Vector3 at{0};
    double due = 0;
    // Where its ring was in the frame before a crossing, when it showed.
    bool ringShown = false;
    Vector3 ring{0};
    std::vector<Vector3> crossings;
    double thrownAt = 0;
    double lastSeen = 0;
    double firstCrossing = -1;
    bool shownBeforeFirst = false;
};

std::string KindOf(const GameObject* g) {
    return g->GetName().substr(0, g->GetName().find('('));
}

// Minutes of throwing; every thrown object followed frame by frame.
std::map<int64_t, Tracked> Follow(Testing::TestWorld& tw, Game::ObstacleManager& thrower, int frames,
                                  std::map<std::string, int>& checked) {
    std::map<int64_t, Tracked> tracked;
    tw.Step(1, Dt);
    thrower.StartGame();
    double now = 0;
    for (int frame = 0; frame < frames; ++frame) {
        tw.Step(1, Dt);
        now += Dt;
        for (GameObject* r : World::Get().GetActiveScene().GetRootGameObjects()) {
            const auto* o = r->GetComponent<Game::Obstacle>();
            if (!o)
                continue;
            const Vector3 p = r->GetTransform()->GetPosition();
            auto [it, fresh] = tracked.try_emplace(r->GetInstanceID());
            Tracked& t = it->second;
            if (fresh) {
                t.kind = KindOf(r);
                t.first = p;
                t.lastY = p.y;
                t.thrownAt = now;
            }
            t.lastSeen = now;
            if ((t.lastY - HerHeight) * (p.y - HerHeight) < 0 || p.y == HerHeight) {
                t.crossings.push_back(p);
                if (t.firstCrossing < 0)
                    t.firstCrossing = now;
                if (t.predicted) {
                    SCOPED_TRACE(t.kind);
                    // Within a frame's flight of where and when it said.
                    EXPECT_NEAR(p.x, t.at.x, 0.35f);
                    EXPECT_NEAR(p.z, t.at.z, 0.35f);
                    EXPECT_NEAR(now, t.due, 0.035);
                    if (t.ringShown) {
                        EXPECT_NEAR(p.x, t.ring.x, 0.35f);
                        EXPECT_NEAR(p.z, t.ring.z, 0.35f);
                        EXPECT_FLOAT_EQ(t.ring.y, HerHeight);
                    }
                    ++checked[t.kind];
                }
                t.predicted = false;
            }
            Game::Obstacle::Crossing c;
            if (!t.predicted && o->NextCrossing(HerHeight, c) && c.seconds > 0.2f) {
                t.predicted = true;
                t.at = c.at;
                t.due = now + c.seconds;
            }
            const auto* cue = r->GetComponent<Game::DepthCue>();
            t.ringShown = cue && cue->IsShown();
            if (t.ringShown)
                t.ring = cue->MarkerPosition();
            if (t.ringShown && t.firstCrossing < 0)
                t.shownBeforeFirst = true;
            t.lastY = p.y;
        }
    }
    return tracked;
}

TEST_F(ObstacleKindTest, EveryKindCrossesHerHeightWhereAndWhenItSaidAndItsRingShowsIt) {
    std::map<std::string, int> checked, thrown;
    // Three minutes of throwing: about 180 throws, every kind many times.
    const auto tracked = Follow(*tw, *thrower, 3 * 60 * 60, checked);
    const float lead = thrower->Design().Lead;
    for (const auto& [id, t] : tracked) {
        ++thrown[t.kind];
        if (t.firstCrossing < 0)
            continue;
        SCOPED_TRACE(t.kind);
        // Every kind takes the level's lead from its throw to her height (it
        // sets off in the frame after it is made; a crossing is seen in the
        // frame after it), and its ring is up by then.
        EXPECT_NEAR(t.firstCrossing - t.thrownAt, lead + Dt, Dt);
        EXPECT_TRUE(t.shownBeforeFirst);
    }
    for (const char* kind : ShippedKinds) {
        SCOPED_TRACE(kind);
        EXPECT_GE(thrown[kind], 8);
        EXPECT_GE(checked[kind], 8);
    }
    EXPECT_GE(checked["Plummet"], 8);
}

// Each kind's flight is its own: what sets it apart holds over every throw of it.
TEST_F(ObstacleKindTest, TheKindsFlyTheirOwnWays) {
    std::map<std::string, int> checked;
    constexpr int Frames = 2 * 60 * 60;
    const auto tracked = Follow(*tw, *thrower, Frames, checked);
    std::map<std::string, int> seen;
    std::map<std::string, int> bouncedElsewhere;
    for (const auto& [id, t] : tracked) {
        // Whole flights only: not those still on their way at the end.
        if (t.firstCrossing < 0 || t.lastSeen > (Frames - 2) * Dt)
            continue;
        SCOPED_TRACE(t.kind);
        ++seen[t.kind];
        const Vector3 c = t.crossings.front();
        const Vector3 in = c - t.first;
        if (t.kind == "HeavyAnvil") {
            // Straight down onto its ring, and gone at the bottom.
            EXPECT_NEAR(in.x, 0, 0.05f);
            EXPECT_NEAR(in.z, 0, 0.05f);
            EXPECT_EQ(t.crossings.size(), 1u);
        } else if (t.kind == "Bird") {
            // Nearly level: more across than down.
            EXPECT_GT(std::abs(in.x), 2 * std::abs(in.y));
            EXPECT_EQ(t.crossings.size(), 1u);
        } else if (t.kind == "DriftCrate") {
            // In from a side of the screen, well across from where it lands.
            EXPECT_GT(std::abs(in.x), 1.0f);
            EXPECT_EQ(t.crossings.size(), 1u);
        } else if (t.kind == "BouncyTyre") {
            // Down past her, off the bottom line and up again.
            ASSERT_EQ(t.crossings.size(), 2u);
            if (glm::length(Vector2(t.crossings[1].x - c.x, t.crossings[1].z - c.z)) > 1)
                ++bouncedElsewhere[t.kind];
        } else if (t.kind == "Crate") {
            ASSERT_EQ(t.crossings.size(), 2u) << "down past her and straight up again";
            EXPECT_NEAR(t.crossings[1].x, c.x, 0.5f);
            EXPECT_NEAR(t.crossings[1].z, c.z, 2.0f);
        }
    }
    EXPECT_GT(bouncedElsewhere["BouncyTyre"], seen["BouncyTyre"] * 3 / 4);
    // A pair comes two at a time, their gap between them.
    std::map<double, std::vector<Vector3>> pairs;
    for (const auto& [id, t] : tracked)
        if (t.kind == "BarrelPair" && !t.crossings.empty())
            pairs[std::round(t.thrownAt / Dt)].push_back(t.crossings.front());
    ASSERT_GE(pairs.size(), 4u);
    for (const auto& [at, two] : pairs) {
        ASSERT_EQ(two.size(), 2u);
        EXPECT_NEAR(std::abs(two[0].x - two[1].x), 1.9f + 2 * 0.6f, 0.1f);
        EXPECT_NEAR(two[0].z, two[1].z, 0.1f);
    }
}

TEST_F(ObstacleKindTest, TheTemplatesSettingsMakeTheBody) {
    GameObject* plummet = thrower->AllItem[10].Get();
    ASSERT_NE(plummet, nullptr);
    GameObject* clone = Instantiate(plummet, Vector3(0, -8, 3), Quaternion(1, 0, 0, 0));
    Game::Obstacle* o = thrower->Launch(clone);
    EXPECT_EQ(o, clone->GetComponent<Game::Obstacle>()) << "the template's own, not a second one";
    EXPECT_EQ(clone->GetComponents<Game::Obstacle>().size(), 1u);
    tw->Step(1, Dt);
    const auto* body = clone->GetComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Mass, 6.0f);
    EXPECT_EQ(body->Drag, 1.0f);
    EXPECT_FALSE(body->UseGravity);
}

} // namespace
