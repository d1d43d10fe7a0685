// A kind of thrown object is an object template carrying its own Obstacle
// settings plus a line in the thrower's list; whatever the kind, what it
// answers about its path (which the ring marker and the bots show and use)
// is where and when it really crosses the character's height.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/world/World.hpp"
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

// The new kind: a heavy block that drops twice as fast and does not come back up.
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

// The thrower as the game scene places it: spawn under the airplane, the
// bottom line far below her, the top far above.
const char* ThrowerScene = R"({ "objects": [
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
      "AllItem": ["@Crate", "@Barrel", "@Tyre", "@Anvil", "@Coin", "@Plummet"] } ] }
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
        for (const char* kind : {"Crate", "Barrel", "Tyre", "Anvil", "Coin"})
            fs::copy_file(Testing::TestWorld::AssetsDir() / "prefabs" / (std::string(kind) + ".json"),
                          folder / "prefabs" / (std::string(kind) + ".json"));
        std::ofstream(folder / "prefabs" / "Plummet.json") << PlummetTemplate;
        tw = std::make_unique<Testing::TestWorld>(folder);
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
    float lastY = 0;
    // What it said about its next crossing, at least a fifth of a second ahead.
    bool predicted = false;
    Vector3 at{0};
    double due = 0;
    // Where its ring was in the frame before a crossing, when it showed.
    bool ringShown = false;
    Vector3 ring{0};
    int crossings = 0;
    double thrownAt = 0;
    double firstCrossing = -1;
};

TEST_F(ObstacleKindTest, EveryKindCrossesHerHeightWhereAndWhenItSaidAndItsRingShowsIt) {
    tw->Step(1, Dt);
    thrower->StartGame();
    std::map<int64_t, Tracked> tracked;
    std::map<std::string, int> checked, thrown;
    double now = 0;
    // A minute of throwing: about sixty throws, every kind several times.
    for (int frame = 0; frame < 3600; ++frame) {
        tw->Step(1, Dt);
        now += Dt;
        for (GameObject* r : World::Get().GetActiveScene().GetRootGameObjects()) {
            const auto* o = r->GetComponent<Game::Obstacle>();
            if (!o)
                continue;
            const Vector3 p = r->GetTransform()->GetPosition();
            auto [it, fresh] = tracked.try_emplace(r->GetInstanceID());
            Tracked& t = it->second;
            if (fresh) {
                t.kind = r->GetName().substr(0, r->GetName().find('('));
                t.lastY = p.y;
                t.thrownAt = now;
                ++thrown[t.kind];
            }
            if ((t.lastY - HerHeight) * (p.y - HerHeight) < 0 || p.y == HerHeight) {
                ++t.crossings;
                if (t.firstCrossing < 0)
                    t.firstCrossing = now;
                if (t.predicted) {
                    SCOPED_TRACE(t.kind);
                    EXPECT_NEAR(p.x, t.at.x, 0.35f);
                    EXPECT_NEAR(p.z, t.at.z, 0.35f);
                    EXPECT_NEAR(now, t.due, 0.07);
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
            t.lastY = p.y;
        }
    }
    for (const char* kind : {"Crate", "Barrel", "Tyre", "Anvil", "Coin", "Plummet"}) {
        SCOPED_TRACE(kind);
        EXPECT_GE(thrown[kind], 3);
        EXPECT_GE(checked[kind], 3);
    }
    // The new kind flies its own way: it falls twice as fast and does not come back up.
    double crateFall = 0, plummetFall = 0;
    int crates = 0, plummets = 0;
    for (const auto& [id, t] : tracked) {
        if (t.firstCrossing < 0 || now - t.thrownAt < 5)
            continue;
        if (t.kind == "Crate") {
            EXPECT_EQ(t.crossings, 2) << "down past her and up again";
            crateFall += t.firstCrossing - t.thrownAt;
            ++crates;
        } else if (t.kind == "Plummet") {
            EXPECT_EQ(t.crossings, 1) << "down past her, gone at the bottom";
            plummetFall += t.firstCrossing - t.thrownAt;
            ++plummets;
        }
    }
    ASSERT_GT(crates, 0);
    ASSERT_GT(plummets, 0);
    EXPECT_LT(plummetFall / plummets, 0.6 * crateFall / crates);
}

TEST_F(ObstacleKindTest, TheTemplatesSettingsMakeTheBody) {
    GameObject* plummet = thrower->AllItem[5].Get();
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
