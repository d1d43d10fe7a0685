// A near miss is told once per obstacle, only when it crossed her height
// within the distance without touching her; what hit her is no near miss.
#include "game/feedback/GameEvents.hpp"
#include "game/feedback/NearMissWatch.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Engine;

namespace {

class NearMissWatchTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        box = Mesh::Box({1, 1, 1});
        GameObject* girl = GameObject::Create("Girl");
        events = girl->AddComponent<Game::GameEvents>();
        watch = girl->AddComponent<Game::NearMissWatch>();
        watch->Center = Vector3(0);
        tw.Step();
        events->Close.Add(this, [this](const Game::GameEvents::NearMiss& n) { told.push_back(n.distance); });
    }

    // An object thrown `across` units beside her, starting 3 above; its own
    // flight is off, the test moves it. `withBox`: a unit box, reaching 0.87.
    GameObject* Throw(float across, bool withBox = false, int layer = Game::Layers::Obstacle()) {
        GameObject* o = GameObject::Create("Thrown");
        o->SetLayer(layer);
        o->GetTransform()->SetPosition({across, 3, 0});
        if (withBox)
            o->AddComponent<MeshCollider>()->Mesh = Ref<Mesh>(box.get());
        auto* obstacle = o->AddComponent<Game::Obstacle>();
        obstacle->SetEnabled(false);
        events->Throw.Raise({obstacle});
        return o;
    }
    // Moves `o` by `dy` a frame for `frames` frames.
    void Fly(GameObject* o, float dy, int frames) {
        for (int i = 0; i < frames; ++i) {
            Transform* t = o->GetTransform();
            t->SetPosition(t->GetPosition() + Vector3(0, dy, 0));
            tw.Step();
        }
    }

    std::unique_ptr<Mesh> box;
    Game::GameEvents* events = nullptr;
    Game::NearMissWatch* watch = nullptr;
    std::vector<float> told;
};

TEST_F(NearMissWatchTest, ToldByTheGapBetweenHerMiddleAndTheShapesReach) {
    struct Case {
        float across;
        bool withBox;
        bool close;
        float gap;
    };
    // The distance is 1.1.
    const Case cases[] = {
        {1.0f, false, true, 1.0f},  {1.3f, false, false, 0}, {-0.6f, false, true, 0.6f},
        {1.9f, true, true, 1.034f}, {2.2f, true, false, 0},  {0.5f, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        told.clear();
        GameObject* o = Throw(c.across, c.withBox);
        Fly(o, -0.25f, 30);
        ASSERT_EQ(told.size(), c.close ? 1u : 0u) << c.across;
        if (c.close) {
            EXPECT_NEAR(told[0], c.gap, 0.01f) << c.across;
        }
        Destroy(o);
        tw.Step();
    }
}

TEST_F(NearMissWatchTest, OnceForAnObstacleThatRisesPastHerAgainAndNeverForACoin) {
    GameObject* o = Throw(0.8f);
    Fly(o, -0.25f, 30);
    Fly(o, +0.25f, 30);
    EXPECT_EQ(told.size(), 1u);
    GameObject* coin = Throw(0.8f, false, Game::Layers::Coin());
    Fly(coin, -0.25f, 30);
    EXPECT_EQ(told.size(), 1u);
    tw.Step(3);
    EXPECT_EQ(watch->TrackedCount(), 0u) << "nothing is followed once it has crossed";
}

TEST_F(NearMissWatchTest, AHitJustAfterTheCrossingOrAMomentBeforeItIsNoNearMiss) {
    // Crossed close, and a touch comes before the crossing is sure.
    GameObject* first = Throw(0.8f);
    Fly(first, -0.25f, 13); // from 3 to -0.25
    events->Hit.Raise({first, first->GetTransform()->GetPosition()});
    Fly(first, -0.25f, 20);
    EXPECT_TRUE(told.empty());
    // While she is lifted away after the hit, a close crossing does not count.
    GameObject* second = Throw(0.8f);
    Fly(second, -0.25f, 30);
    EXPECT_TRUE(told.empty());
    // Later it does again.
    tw.Advance(watch->QuietAfterHit);
    GameObject* third = Throw(0.8f);
    Fly(third, -0.25f, 30);
    EXPECT_EQ(told.size(), 1u);
}

} // namespace
