/*
 * Throws obstacles through an ObstacleManager and checks when they appear, how they fly and what
 * body they are given. The fixture builds a small course: a spawn point at height 20, a top marker
 * at 30 and a line of bottom points at height 0. Tests of timing call StartGame or DelayStartGame
 * and look for new clones in the scene, while tests of flight and body launch one clone by hand.
 * Both then step the world frame by frame, so the expected numbers follow from the step length and
 * a default speed of 20 units per second.
 */
#include "game/obstacles/Obstacle.hpp"
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/world/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/obstacles/WayLine.hpp"
#include "game/scenery/AirPlaneFlying.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace Engine;
using Game::Obstacle;
using Game::ObstacleManager;

namespace {

// A thrower with a spawn point high up, a top marker above it and a bottom line.
class ObstacleTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        mesh = Mesh::Box({1, 1, 1});
        // The three templates differ only in layer: none in particular, the coin layer, and one
        // that a thrown object does not keep.
        crate = Template("Crate", 0);
        coin = Template("Coin", Game::Layers::Coin());
        odd = Template("Odd", Game::Layers::Player());

        spawn = GameObject::Create("SpawnPoint");
        spawn->GetTransform()->SetPosition({0, 20, 0});
        top = GameObject::Create("Top");
        top->GetTransform()->SetPosition({0, 30, 0});
        GameObject* line = GameObject::Create("Bottom");
        way = line->AddComponent<Game::WayLine>();
        // The points stand at x = -4, -2, 0, 2 and 4, all at z = 3, so a target's y and z are
        // known whichever point is chosen.
        for (int i = 0; i < 5; ++i) {
            GameObject* p =
                GameObject::Create(std::string("P").append(std::to_string(i)), line->GetTransform());
            p->GetTransform()->SetPosition({-4.0f + 2.0f * static_cast<float>(i), 0, 3});
            way->Lines.emplace_back(p->GetTransform());
        }
        GameObject* m = GameObject::Create("ObstacleManager");
        manager = m->AddComponent<ObstacleManager>();
        manager->SpawnPoint = Ref<Transform>(spawn->GetTransform());
        manager->Top = Ref<Transform>(top->GetTransform());
        manager->Bottom = Ref<Game::WayLine>(way);
        manager->AllItem.emplace_back(crate);
    }

    GameObject* Template(const std::string& name, int layer) {
        GameObject* t = World::Get().CreateTemplateObject(name, false);
        t->SetLayer(layer);
        t->AddComponent<MeshCollider>()->Mesh = Ref<Mesh>(mesh.get());
        return t;
    }

    // A thrown object made by hand, as the thrower makes them.
    GameObject* Throw(GameObject* from, Vector3 at) {
        GameObject* o = Instantiate(from, at, Quaternion(1, 0, 0, 0));
        // Launching directly needs no StartGame, so the test decides when and where the object
        // sets off.
        manager->Launch(o);
        return o;
    }

    // Finds thrown objects by their Obstacle component among the scene's root objects; a clone put
    // under a parent would be missed.
    std::vector<GameObject*> Thrown() const {
        std::vector<GameObject*> out;
        for (GameObject* r : World::Get().GetActiveScene().GetRootGameObjects())
            if (r->GetComponent<Obstacle>())
                out.push_back(r);
        return out;
    }

    // The template colliders refer to this one box, which the fixture owns, so it has to outlive
    // their use in a test.
    std::unique_ptr<Mesh> mesh;
    GameObject *crate = nullptr, *coin = nullptr, *odd = nullptr, *spawn = nullptr, *top = nullptr;
    Game::WayLine* way = nullptr;
    ObstacleManager* manager = nullptr;
};

TEST_F(ObstacleTest, FirstThrowAfterOneSecondThenIntervalsBetweenATenthAndTwoSeconds) {
    constexpr float dt = 0.01f;
    tw.Step(1, dt);
    manager->StartGame();
    std::map<int64_t, double> seen;
    std::vector<double> times;
    // Counts from StartGame; the frame stepped before it is left out.
    double now = 0;
    for (int i = 0; i < 3000; ++i) {
        tw.Step(1, dt);
        now += dt;
        // A clone stays in the scene for many frames, so only the first sight of its instance id
        // counts as a throw.
        for (GameObject* g : Thrown())
            if (seen.emplace(g->GetInstanceID(), now).second)
                times.push_back(now);
    }
    // Thirty seconds are stepped. With the first throw at 1 s and gaps of at most 2 s, the
    // remaining 29 s hold at least 14 more, which makes 15.
    ASSERT_GE(times.size(), 15u);
    EXPECT_NEAR(times[0], 1.0, dt * 1.5);
    for (size_t i = 1; i < times.size(); ++i) {
        // Throws are noticed only at frame ends, so the limits are widened by a part of a frame or
        // a little more: 0.095 to 2.015 s.
        const double gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 0.1 - dt * 0.5) << "throw " << i;
        EXPECT_LE(gap, 2.0 + dt * 1.5) << "throw " << i;
    }
    // Clones start at the spawn point, unturned, at the top of the hierarchy.
    for (GameObject* g : Thrown()) {
        EXPECT_EQ(g->GetName(), "Crate(Clone)");
        EXPECT_EQ(g->GetTransform()->GetParent(), nullptr);
    }
}

TEST_F(ObstacleTest, DelayedStartCrashesTheAirplaneAndThrowsASecondLater) {
    GameObject* plane = GameObject::Create("AirPlane");
    auto* flying = plane->AddComponent<Game::AirPlaneFlying>();
    GameObject* girl = GameObject::Create("Girl");
    girl->SetActive(false);
    flying->Girl = Ref<GameObject>(girl);
    manager->airPlane = Ref<Game::AirPlaneFlying>(flying);
    tw.Step(1);
    manager->DelayStartGame(5);
    tw.Advance(4.9f);
    EXPECT_FALSE(manager->IsSpawning());
    EXPECT_FALSE(girl->IsActiveSelf());
    // A pause holds the start back.
    Time::SetTimeScale(0);
    tw.Advance(3);
    EXPECT_FALSE(manager->IsSpawning());
    Time::SetTimeScale(1);
    // Scaled time is now 4.9 + 0.2 = 5.1 s, just past the delay of 5; the three seconds advanced
    // at scale 0 add nothing.
    tw.Advance(0.2f);
    EXPECT_TRUE(manager->IsSpawning());
    EXPECT_TRUE(girl->IsActiveSelf());
    // The delayed start only begins the spawning; the usual one second before the first throw
    // still has to pass.
    EXPECT_TRUE(Thrown().empty());
    tw.Advance(1.0f);
    EXPECT_EQ(Thrown().size(), 1u);
}

TEST_F(ObstacleTest, PathIsEjectThenLineForOneFrameThenFinishThenDestroyed) {
    GameObject* o = Throw(crate, {0, 20, 0});
    auto* ob = o->GetComponent<Obstacle>();
    // Turns false once the object is destroyed, which ends the loop below before the raw pointer
    // `ob` is read again.
    Ref<GameObject> alive(o);
    tw.Step(1);
    const Vector3 bottom = ob->Target();
    EXPECT_EQ(bottom.y, 0.0f);
    EXPECT_EQ(bottom.z, 3.0f);
    std::vector<Obstacle::WayState> states;
    int frames = 0;
    // The frame limit keeps an object that never finishes from hanging the test.
    while (alive && frames < 1000) {
        states.push_back(ob->State());
        tw.Step(1);
        ++frames;
    }
    ASSERT_FALSE(alive) << "never finished its path";
    // Collapse runs: Eject..., Line once, Finish...
    std::vector<std::pair<Obstacle::WayState, int>> runs;
    for (auto s : states)
        if (runs.empty() || runs.back().first != s)
            runs.push_back({s, 1});
        else
            ++runs.back().second;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, Obstacle::WayState::Eject);
    EXPECT_EQ(runs[1].first, Obstacle::WayState::Line);
    EXPECT_EQ(runs[1].second, 1);
    EXPECT_EQ(runs[2].first, Obstacle::WayState::Finish);
    // 20 units down and 30 up at 20 units per second, in frames of 1/60 s.
    EXPECT_NEAR(frames, (20.0 + 30.0) / 20.0 * 60.0, 8);
}

TEST_F(ObstacleTest, RisesStraightUpFromTheBottomPoint) {
    GameObject* o = Throw(crate, {0, 20, 0});
    auto* ob = o->GetComponent<Obstacle>();
    tw.Step(1);
    while (ob->State() != Obstacle::WayState::Finish)
        tw.Step(1);
    const Vector3 target = ob->Target();
    // The height comes from the top marker, while x and z stay those of the bottom point.
    EXPECT_EQ(target.y, 30.0f);
    const Vector3 start = o->GetTransform()->GetPosition();
    tw.Step(30);
    const Vector3 p = o->GetTransform()->GetPosition();
    EXPECT_NEAR(p.x, start.x, 0.1f);
    EXPECT_NEAR(p.z, start.z, 0.1f);
    // Half a second at 20 units per second is 10 units, well short of the top, so the object is
    // still rising when measured.
    EXPECT_NEAR(p.y - start.y, 30 * 20.0f / 60.0f, 0.1f);
}

TEST_F(ObstacleTest, BottomPointNextToTheSpawnTurnsUpAfterTwoFrames) {
    // With a single point left, the target is certain. It lies half a unit from the throw, less
    // than the longest step of one frame.
    way->Lines.resize(1);
    way->Lines[0]->SetPosition({0.5f, 20, 0});
    GameObject* o = Throw(crate, {0, 20, 0});
    auto* ob = o->GetComponent<Obstacle>();
    tw.Step(1);
    EXPECT_EQ(ob->State(), Obstacle::WayState::Line);
    tw.Step(1);
    EXPECT_EQ(ob->State(), Obstacle::WayState::Finish);
    EXPECT_EQ(ob->Target(), Vector3(0.5f, 30, 0));
}

TEST_F(ObstacleTest, MovesExactlyOneUnitPerFrameAtLowFrameRates) {
    // At speed 20 these frames would cover 1, 2 and 6 units; each must come out as 1, the most an
    // object moves in a frame.
    const float rates[] = {0.05f, 0.1f, 0.3f};
    for (float dt : rates) {
        SCOPED_TRACE(dt);
        GameObject* o = Throw(crate, {0, 20, 0});
        tw.Step(1, dt);
        // Nine steps with the one above make 9 units of a way of at least 20, so all are measured
        // on the straight path down.
        for (int i = 0; i < 8; ++i) {
            const Vector3 before = o->GetTransform()->GetPosition();
            tw.Step(1, dt);
            EXPECT_NEAR(glm::length(o->GetTransform()->GetPosition() - before), 1.0f, 2e-3f);
        }
        DestroyImmediate(o);
    }
    // And 20 units per second below that.
    GameObject* o = Throw(crate, {0, 20, 0});
    tw.Step(1, 0.01f);
    const Vector3 before = o->GetTransform()->GetPosition();
    tw.Step(1, 0.01f);
    EXPECT_NEAR(glm::length(o->GetTransform()->GetPosition() - before), 0.2f, 2e-3f);
}

TEST_F(ObstacleTest, ThrownObjectsGetLayersBodiesAndConvexColliders) {
    struct Case {
        GameObject* from;
        int layer;
    };
    // Only the coin layer survives a launch; layer 0 and the player's layer both become the
    // obstacle layer.
    const Case cases[] = {
        {crate, Game::Layers::Obstacle()}, {coin, Game::Layers::Coin()}, {odd, Game::Layers::Obstacle()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from->GetName());
        GameObject* o = Throw(c.from, {0, 20, 0});
        tw.Step(1);
        EXPECT_EQ(o->GetLayer(), c.layer);
        auto* rb = o->GetComponent<Rigidbody>();
        ASSERT_NE(rb, nullptr);
        EXPECT_FALSE(rb->UseGravity);
        EXPECT_EQ(rb->Mass, 2.0f);
        EXPECT_EQ(rb->Drag, 1.0f);
        EXPECT_EQ(rb->AngularDrag, 0.5f);
        // The template's own collider is made convex and kept, not joined by a second one.
        EXPECT_EQ(o->GetComponents<MeshCollider>().size(), 1u);
        EXPECT_TRUE(o->GetComponent<MeshCollider>()->Convex);
        DestroyImmediate(o);
    }
    // Without a collider of its own, one is added.
    GameObject* bare = World::Get().CreateTemplateObject("Bare", false);
    GameObject* o = Throw(bare, {0, 20, 0});
    tw.Step(1);
    ASSERT_NE(o->GetComponent<MeshCollider>(), nullptr);
    EXPECT_TRUE(o->GetComponent<MeshCollider>()->Convex);
}

TEST_F(ObstacleTest, TemplateSettingsTuneTheBodyAndTheSpeed) {
    // The clone carries a copy of this component, and Launch takes its settings in place of the
    // defaults.
    auto* tuned = crate->AddComponent<Obstacle>();
    tuned->Mass = 7;
    tuned->Drag = 0.25f;
    tuned->AngularDrag = 2;
    tuned->Speed = 40;
    // A body of the template's own is set up from the settings, not replaced.
    crate->AddComponent<Rigidbody>()->Mass = 99;
    GameObject* o = Throw(crate, {0, 20, 0});
    tw.Step(1, 0.01f);
    ASSERT_EQ(o->GetComponents<Rigidbody>().size(), 1u);
    const Rigidbody* rb = o->GetComponent<Rigidbody>();
    EXPECT_EQ(rb->Mass, 7.0f);
    EXPECT_EQ(rb->Drag, 0.25f);
    EXPECT_EQ(rb->AngularDrag, 2.0f);
    const Vector3 before = o->GetTransform()->GetPosition();
    tw.Step(1, 0.01f);
    // 40 units per second for 0.01 s is 0.4, still below the limit of one unit per frame.
    EXPECT_NEAR(glm::length(o->GetTransform()->GetPosition() - before), 0.4f, 2e-3f);
}

TEST_F(ObstacleTest, ThrownObjectsSpinNowAndThen) {
    GameObject* o = Throw(crate, {0, 20, 0});
    // After 0.6 s it has covered about 12 units, so it is still on its way down.
    tw.Step(30, 0.02f);
    EXPECT_GT(glm::length(o->GetComponent<Rigidbody>()->GetAngularVelocity()), 0.01f);
}

TEST_F(ObstacleTest, PauseFreezesThrowingAndFlying) {
    tw.Step(1);
    manager->StartGame();
    // Past the first throw at 1 s but before 1.1 s, the earliest a second could follow, so exactly
    // one object is in the air.
    tw.Advance(1.05f);
    ASSERT_EQ(Thrown().size(), 1u);
    GameObject* o = Thrown()[0];
    const Vector3 at = o->GetTransform()->GetPosition();
    const float timer = manager->TimerSpawn();
    Time::SetTimeScale(0);
    tw.Step(200);
    // Compared exactly, since at time scale 0 not even a tiny drift is accepted.
    EXPECT_EQ(o->GetTransform()->GetPosition(), at);
    EXPECT_EQ(manager->TimerSpawn(), timer);
    EXPECT_EQ(Thrown().size(), 1u);
}

TEST_F(ObstacleTest, ThrowsChooseEveryTemplate) {
    manager->AllItem.emplace_back(coin);
    tw.Step(1);
    manager->StartGame();
    std::map<std::string, int> names;
    std::map<int64_t, bool> seen;
    // Sixty seconds with gaps of at most 2 s give about 30 throws or more, enough to expect over 5
    // of each of the two templates.
    for (int i = 0; i < 3000; ++i) {
        tw.Step(1, 0.02f);
        for (GameObject* g : Thrown())
            if (seen.emplace(g->GetInstanceID(), true).second)
                ++names[g->GetName()];
    }
    EXPECT_GT(names["Crate(Clone)"], 5);
    EXPECT_GT(names["Coin(Clone)"], 5);
}

} // namespace
