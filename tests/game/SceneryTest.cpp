/*
 * Runs the cameras, airplanes and clouds of the scenery through simulated time and checks where
 * they end up. A test builds its own objects, sets the component fields it needs before the first
 * frame, then drives the world through tw and reads back transforms, velocities and state queries.
 * Step takes a number of frames and optionally their length in seconds, while Advance takes a time
 * in seconds. Where the motion is random the checks are bounds; where it is not, they are values
 * worked out from speeds and rates. Time scale is shared state, so a test that needs motion after
 * a pause has to set it back to 1.
 */
#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "game/scenery/AirPlaneFlying.hpp"
#include "game/scenery/AirPlaneInMenu.hpp"
#include "game/scenery/DynamicCloud.hpp"
#include "game/scenery/MainCamera.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

class SceneryTest : public Testing::WorldTest {};

TEST_F(SceneryTest, WobbleTargetStaysWithinOneUnitOfTheStartInItsPlane) {
    GameObject* go = GameObject::Create("Camera");
    go->GetTransform()->SetPosition({3, 4, -10});
    auto* cam = go->AddComponent<Game::MainCamera>();
    // The origin cannot be a real target here, since targets have z = -10. The first frame
    // therefore counts as a change, which is why the upper limit below is 51 and not 50.
    Vector3 lastTarget(0);
    int changes = 0;
    // 600 default frames make ten seconds, so a frame is 1/60 s.
    for (int i = 0; i < 600; ++i) {
        tw.Step(1);
        const Vector3 t = cam->WobbleTarget();
        EXPECT_EQ(t.z, -10.0f);
        EXPECT_LE(glm::length(Vector2(t.x - 3, t.y - 4)), 1.0f + 1e-5f);
        if (t != lastTarget)
            ++changes;
        lastTarget = t;
        const Vector3 p = go->GetTransform()->GetPosition();
        // The camera starts at the centre of the disc that holds the targets. A disc is convex, so
        // moving part of the way towards points inside it cannot carry the camera out. The
        // assertion ends the test at the first stray frame instead of reporting hundreds.
        ASSERT_LE(glm::length(Vector2(p.x - 3, p.y - 4)), 1.0f + 1e-4f);
        ASSERT_NEAR(p.z, -10.0f, 1e-5f);
    }
    // A new point every 0.2 to 0.8 s: between 12 and 50 in ten seconds.
    EXPECT_GE(changes, 12);
    EXPECT_LE(changes, 51);
    // The start point has to stay fixed while the camera moves, because the wobble is centred on
    // it.
    EXPECT_EQ(cam->StartPoint(), Vector3(3, 4, -10));
}

// Two pulls act on the camera at once, so it comes to rest between its start and GamePosition.
// Balance is where 0.3 * (0 - z) + 1 * (13 - z) = 0, which gives z = 13 / 1.3 = 10, not 13.
TEST_F(SceneryTest, CameraGlideSettlesAboutOneOverOnePointThreeOfTheWay) {
    GameObject* goal = GameObject::Create("GamePosition");
    goal->GetTransform()->SetPosition({0, 0, 13});
    goal->GetTransform()->SetEulerAngles({30, 0, 0});
    GameObject* go = GameObject::Create("Camera");
    auto* cam = go->AddComponent<Game::MainCamera>();
    cam->GamePosition = Ref<Transform>(goal->GetTransform());
    tw.Step(1);
    cam->Fall(1);
    // Fall was given a delay of one second: 0.95 s is still inside it, and the next 0.1 s crosses
    // it. Until then z stays 0 because the wobble keeps to the start's plane.
    tw.Advance(0.95f);
    EXPECT_FALSE(cam->IsMovingToGamePosition());
    EXPECT_NEAR(go->GetTransform()->GetPosition().z, 0.0f, 1e-5f);
    tw.Advance(0.1f);
    EXPECT_TRUE(cam->IsMovingToGamePosition());
    // The two rates add up to 1.3 per second, so after about 29 s of gliding what is left of the
    // approach is negligible.
    tw.Advance(30);
    // The wobble pulls z back to 0 at 0.3 per second, the glide to 13 at 1 per second.
    EXPECT_NEAR(go->GetTransform()->GetPosition().z, 13 / 1.3f, 0.05f);
    const Quaternion want = goal->GetTransform()->GetRotation();
    // The rotation, unlike the position, reaches the goal fully. The absolute value is needed
    // because q and -q are the same rotation; 0.9999 allows an angle of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(go->GetTransform()->GetRotation(), want)), 0.9999f);
}

TEST_F(SceneryTest, CameraWhoseGamePositionIsItsStartOnlyWobbles) {
    GameObject* go = GameObject::Create("Camera");
    go->GetTransform()->SetPosition({0, 2, 0});
    auto* cam = go->AddComponent<Game::MainCamera>();
    // The goal is the camera's own transform, so the glide's target moves along with it and adds
    // no pull. The unit disc around the start must then hold just as it does without Fall.
    cam->GamePosition = Ref<Transform>(go->GetTransform());
    tw.Step(1);
    cam->Fall(0);
    for (int i = 0; i < 300; ++i) {
        tw.Step(1);
        const Vector3 p = go->GetTransform()->GetPosition();
        ASSERT_LE(glm::length(Vector2(p.x, p.y - 2)), 1.0f + 1e-4f);
    }
}

// After the crash the menu airplane flies on along its nose in game time (so
// a paused opening stands still), carrying the point her spring hangs from,
// and is gone with its passenger a few seconds later; at the hand-over all
// three go at once.
TEST_F(SceneryTest, CrashedMenuAirplaneFliesOnInGameTimeAndGoesWithItsPassenger) {
    GameObject* plane = GameObject::Create("MenuPlane");
    plane->GetTransform()->SetPosition({0, 5, 0});
    plane->GetTransform()->SetEulerAngles({0, 30, 0});
    plane->AddComponent<BoxCollider>();
    auto* body = plane->AddComponent<Rigidbody>();
    // Without gravity, any movement after the crash comes from the flight along the nose.
    body->UseGravity = false;
    auto* menu = plane->AddComponent<Game::AirPlaneInMenu>();
    GameObject* man = GameObject::Create("ManInMenu");
    GameObject* spring = GameObject::Create("SpringPoint");
    spring->GetTransform()->SetPosition({0, 4, 0});
    menu->ManInMenu = Ref<GameObject>(man);
    menu->SpringPoint = Ref<Transform>(spring->GetTransform());
    Ref<GameObject> planeRef(plane), manRef(man), springRef(spring);

    tw.Step(2, 0.02f);
    // The one torque at the first frame spins it about its right axis.
    const Vector3 w = body->GetAngularVelocity();
    // The sign of the spin is left open; the factor 0.9 lets the axis lie up to about 26 degrees
    // off the right axis.
    EXPECT_GT(std::abs(glm::dot(w, plane->GetTransform()->Right())), 0.9f * glm::length(w));
    EXPECT_GT(glm::length(w), 0.1f);
    // The spin is stopped so that the nose keeps one heading. Otherwise the path would curve and
    // could not be compared with a single Right() vector below.
    body->SetAngularVelocity({0, 0, 0});

    menu->Crash();
    EXPECT_TRUE(menu->IsCrashed());
    const Vector3 from = plane->GetTransform()->GetPosition();
    const Vector3 springFrom = spring->GetTransform()->GetPosition();
    tw.Advance(1.0f);
    const Vector3 moved = plane->GetTransform()->GetPosition() - from;
    // One second of flight, so the distance equals the speed. The nose is the plane's local right
    // axis, not its forward axis.
    EXPECT_NEAR(glm::length(moved), menu->FlyOffSpeed, 0.05f);
    EXPECT_GT(glm::dot(glm::normalize(moved), plane->GetTransform()->Right()), 0.99f);
    EXPECT_NEAR(glm::length(spring->GetTransform()->GetPosition() - springFrom - moved), 0.0f, 1e-3f);
    Time::SetTimeScale(0);
    const Vector3 paused = plane->GetTransform()->GetPosition();
    tw.Step(10);
    EXPECT_EQ(plane->GetTransform()->GetPosition(), paused);
    Time::SetTimeScale(1);
    // One second of game time has already passed since the crash, and the paused frames add none.
    // This stops at GoneAfter - 0.2 s, with everything still there; the next 0.3 s ends at
    // GoneAfter + 0.1 s.
    tw.Advance(menu->GoneAfter - 1.2f);
    EXPECT_TRUE(planeRef && manRef && springRef);
    tw.Advance(0.3f);
    EXPECT_FALSE(planeRef);
    EXPECT_FALSE(manRef);
    EXPECT_FALSE(springRef);

    GameObject* other = GameObject::Create("MenuPlane2");
    // This plane has no body, no SpringPoint and no frame behind it when Crash and HandOver are
    // called, so both must cope with that.
    auto* second = other->AddComponent<Game::AirPlaneInMenu>();
    GameObject* man2 = GameObject::Create("ManInMenu2");
    second->ManInMenu = Ref<GameObject>(man2);
    Ref<GameObject> otherRef(other), man2Ref(man2);
    second->Crash();
    second->HandOver();
    tw.Step(1);
    EXPECT_FALSE(otherRef);
    EXPECT_FALSE(man2Ref);
}

// The crash happens once: the tail comes off as a wreck that touches
// nothing, is flung sideways and goes; she is shown; a second call (the
// thrower's, when throwing starts) changes nothing.
TEST_F(SceneryTest, FlyingAirplaneShedsItsTailOnceAsAWreckThatLeavesAndShowsTheGirl) {
    GameObject* plane = GameObject::Create("AirPlane");
    plane->GetTransform()->SetPosition({0, 0, 0});
    plane->AddComponent<BoxCollider>()->Size = {1, 0.5f, 3};
    auto* body = plane->AddComponent<Rigidbody>();
    body->Mass = 10;
    // With gravity off, the downward speed checked below can come only from the airplane's own
    // push.
    body->UseGravity = false;
    auto* flying = plane->AddComponent<Game::AirPlaneFlying>();
    GameObject* stern = GameObject::Create("Stern", plane->GetTransform());
    stern->GetTransform()->SetLocalPosition({0, 0, -4});
    auto* tailBox = stern->AddComponent<BoxCollider>();
    GameObject* girl = GameObject::Create("Girl");
    // She starts hidden so that the crash has something to show.
    girl->SetActive(false);
    flying->Stern = Ref<GameObject>(stern);
    flying->Girl = Ref<GameObject>(girl);
    Ref<GameObject> sternRef(stern);

    tw.Step(10, 0.02f);
    // Spun about world up and pushed down, both continuously.
    EXPECT_GT(body->GetAngularVelocity().y, 1.0f);
    EXPECT_LT(body->GetVelocity().y, -0.5f);

    // It takes the menu airplane's place first.
    GameObject* menuPlane = GameObject::Create("MenuPlane");
    menuPlane->GetTransform()->SetPosition({1, 12, 0});
    menuPlane->GetTransform()->SetEulerAngles({20, 0, 0});
    flying->TakeOver(*menuPlane->GetTransform());
    EXPECT_NEAR(glm::length(plane->GetTransform()->GetPosition() - Vector3(1, 12, 0)), 0.0f, 1e-4f);
    EXPECT_GT(
        std::abs(glm::dot(plane->GetTransform()->GetRotation(), menuPlane->GetTransform()->GetRotation())),
        0.9999f);

    flying->Crash();
    EXPECT_TRUE(flying->IsCrashed());
    EXPECT_EQ(stern->GetTransform()->GetParent(), nullptr);
    EXPECT_TRUE(girl->IsActiveSelf());
    EXPECT_FALSE(tailBox->IsEnabled()) << "the wreck is no obstacle";
    // The stern was built without a Rigidbody; the crash adds one so that the tail can fall on its
    // own.
    auto* tail = stern->GetComponent<Rigidbody>();
    ASSERT_NE(tail, nullptr);
    const float startX = stern->GetTransform()->GetPosition().x;
    // Hiding her by hand exposes a repeated crash: if the work ran again she would reappear, and
    // the stern might get a second body.
    girl->SetActive(false);
    flying->Crash();
    EXPECT_FALSE(girl->IsActiveSelf()) << "a second crash does nothing";
    EXPECT_EQ(stern->GetComponents<Rigidbody>().size(), 1u);
    tw.Step(1, 0.02f);
    EXPECT_NEAR(tail->GetVelocity().x, flying->WreckSpeed, 0.05f);
    // By the time it has fallen 20 units it is far to the side.
    const float fall = stern->GetTransform()->GetPosition().y;
    // sternRef is tested first because the raw stern pointer must not be used once the object is
    // destroyed.
    while (sternRef && stern->GetTransform()->GetPosition().y > fall - 20)
        tw.Step(1, 0.02f);
    ASSERT_TRUE(sternRef);
    EXPECT_GT(stern->GetTransform()->GetPosition().x - startX, 10.0f);
    // The fall already used up part of the lifetime, so another full lifetime is certain to go
    // past its end.
    tw.Advance(flying->WreckLifetime);
    EXPECT_FALSE(sternRef);
}

// The opening shot: from its hover the camera comes down to the pose where
// the glide of Fall comes to rest, eased, and hovers there afterwards.
TEST_F(SceneryTest, CameraDescentEndsWhereTheGlideRestsAndStaysThere) {
    GameObject* goal = GameObject::Create("GamePosition");
    goal->GetTransform()->SetPosition({0, -18, -5});
    goal->GetTransform()->SetEulerAngles({62, 0, 0});
    GameObject* go = GameObject::Create("Camera");
    go->GetTransform()->SetPosition({0, 11, -10});
    auto* cam = go->AddComponent<Game::MainCamera>();
    cam->GamePosition = Ref<Transform>(goal->GetTransform());
    tw.Step(1);
    const Vector3 rest = cam->PlayPosition();
    // The same balance as in the glide test, now with a start away from the origin: (goal + 0.3 *
    // start) / 1.3. Here y = (-18 + 3.3) / 1.3 = -11.3 and z = (-5 - 3) / 1.3 = -6.2.
    EXPECT_NEAR(glm::length(rest - (Vector3(0, -18, -5) + 0.3f * Vector3(0, 11, -10)) / 1.3f), 0.0f, 1e-4f);
    const Vector3 from = go->GetTransform()->GetPosition();
    cam->Descend(2);
    EXPECT_TRUE(cam->IsDescending());
    tw.Advance(0.2f);
    // Eased: slow at first.
    EXPECT_LT(glm::length(go->GetTransform()->GetPosition() - from), 0.05f * glm::length(rest - from));
    tw.Advance(0.8f);
    const float half = glm::length(go->GetTransform()->GetPosition() - from) / glm::length(rest - from);
    // At half the time an ease that is symmetric about its middle has covered half the way.
    EXPECT_NEAR(half, 0.5f, 0.05f);
    tw.Advance(1.05f);
    EXPECT_FALSE(cam->IsDescending());
    // Fall is not called in this test: the end of the descent itself switches the glide on, and
    // that holds the camera at the rest pose.
    EXPECT_TRUE(cam->IsMovingToGamePosition());
    EXPECT_LT(glm::length(go->GetTransform()->GetPosition() - rest), 0.05f);
    EXPECT_GT(std::abs(glm::dot(go->GetTransform()->GetRotation(), goal->GetTransform()->GetRotation())),
              0.9999f);
    for (int i = 0; i < 600; ++i) {
        tw.Step(1);
        // A wobble target up to 1 unit off shifts the balance by at most 0.3 / 1.3 = 0.23 units,
        // so 0.3 leaves a small margin.
        ASSERT_LT(glm::length(go->GetTransform()->GetPosition() - rest), 0.3f) << "frame " << i;
    }
}

TEST_F(SceneryTest, SunkenAirplaneDriftsBackTowardsTheOrigin) {
    GameObject* plane = GameObject::Create("AirPlane");
    // The distance to the origin is sqrt(36 + 64) = 10, and 50 frames of 0.02 s make one second.
    // The unchanged ratio of x to y shows that the path is straight.
    plane->GetTransform()->SetPosition({6, -8, 0});
    plane->AddComponent<Game::AirPlaneFlying>(); // no body: only the drift acts
    tw.Step(50, 0.02f);
    const Vector3 p = plane->GetTransform()->GetPosition();
    // One unit per second along the line to the origin.
    EXPECT_NEAR(glm::length(p), 10.0f - 1.0f, 1e-3f);
    EXPECT_NEAR(p.x / p.y, 6.0f / -8.0f, 1e-4f);
}

class CloudTest : public Testing::WorldTest {
protected:
    // Builds a column 10 units high at z = 5. Call it before the first frame, which is when the
    // clones are made from these fields. The template's 20 degree tilt is there to show that
    // clones take over its rotation.
    void Column(int count, float speed) {
        top = GameObject::Create("Top");
        top->GetTransform()->SetPosition({0, 10, 5});
        bottom = GameObject::Create("Bottom");
        bottom->GetTransform()->SetPosition({0, 0, 5});
        cloudTemplate = GameObject::Create("Cloud");
        cloudTemplate->GetTransform()->SetEulerAngles({0, 0, 20});
        auto* sprite = cloudTemplate->AddComponent<SpriteRenderer>();
        holder = GameObject::Create("Clouds");
        clouds = holder->AddComponent<Game::DynamicCloud>();
        clouds->Cloud = Ref<SpriteRenderer>(sprite);
        clouds->CloudCount = count;
        clouds->Speed = speed;
        clouds->TopPoint = Ref<Transform>(top->GetTransform());
        clouds->BottomPoint = Ref<Transform>(bottom->GetTransform());
    }
    // These stay null until Column runs, so a test that does not call it must not use them.
    GameObject *top = nullptr, *bottom = nullptr, *cloudTemplate = nullptr, *holder = nullptr;
    Game::DynamicCloud* clouds = nullptr;
};

TEST_F(CloudTest, ColumnIsEvenlySpacedAndTheTemplateHidden) {
    Column(4, 0);
    tw.Step(1);
    ASSERT_EQ(clouds->Clouds().size(), 4u);
    EXPECT_FALSE(cloudTemplate->IsActiveSelf());
    // The spacing is height over count, 10 / 4 = 2.5, so the clouds sit at 0, 2.5, 5 and 7.5. The
    // top itself stays empty: a cloud there would coincide with one starting again at the bottom.
    EXPECT_FLOAT_EQ(clouds->InterSpace(), 2.5f);
    for (size_t i = 0; i < 4; ++i) {
        Transform* t = clouds->Clouds()[i]->GetTransform();
        EXPECT_EQ(t->GetParent(), holder->GetTransform());
        EXPECT_NEAR(t->GetPosition().y, 2.5f * static_cast<float>(i), 1e-4f);
        EXPECT_NEAR(t->GetPosition().z, 5.0f, 1e-4f);
        EXPECT_NEAR(t->GetEulerAngles().z, 20.0f, 1e-3f);
        EXPECT_TRUE(t->GetGameObject()->IsActiveInHierarchy());
    }
}

TEST_F(CloudTest, CloudsRiseAndStartAgainAtTheBottom) {
    Column(2, 6);
    tw.Step(1, 0.1f); // the clones appear at the first frame, then rise 0.6
    // The pointer is held through all the frames below, so recycling has to move the same object
    // rather than replace it.
    Transform* upper = clouds->Clouds()[1]->GetTransform();
    EXPECT_NEAR(upper->GetPosition().y, 5.6f, 1e-4f);
    int flips = 0, recycles = 0;
    float last = upper->GetPosition().y;
    for (int i = 0; i < 400; ++i) {
        tw.Step(1, 0.1f);
        const float y = upper->GetPosition().y;
        if (y < last) {
            // Back at the bottom, then moved up by one frame.
            EXPECT_NEAR(y, 0.6f, 1e-4f);
            ++recycles;
            flips += clouds->Clouds()[1]->FlipY ? 1 : 0;
        }
        // A cloud may overshoot the top by up to one frame's rise, 6 * 0.1 = 0.6, before it is
        // sent back.
        EXPECT_LE(y, 10.0f + 0.6f + 1e-4f);
        last = y;
    }
    // A pass from 0.6 to 10.2 takes 17 frames, so 400 frames give a little over 20 recyclings.
    EXPECT_GT(recycles, 20);
    // The flip is a coin toss at each recycling.
    EXPECT_GT(flips, 0);
    // With a fair toss, 24 recyclings would all come out alike only about once in eight million
    // runs.
    EXPECT_LT(flips, recycles);
}

// Zero is the edge case of the spacing, which is the height divided by the count. The template
// must be hidden even though nothing replaces it.
TEST_F(CloudTest, CloudCountZeroMakesNoCloudsAndHidesTheTemplate) {
    Column(0, 1);
    tw.Step(3);
    EXPECT_TRUE(clouds->Clouds().empty());
    EXPECT_FALSE(cloudTemplate->IsActiveSelf());
    EXPECT_EQ(holder->GetTransform()->GetChildCount(), 0);
}

TEST_F(CloudTest, PausedCloudsStandStill) {
    Column(3, 5);
    tw.Step(1);
    Time::SetTimeScale(0);
    const float y = clouds->Clouds()[2]->GetTransform()->GetPosition().y;
    tw.Step(30);
    // Exact equality is meant: a time step of zero must add nothing, not just very little.
    EXPECT_EQ(clouds->Clouds()[2]->GetTransform()->GetPosition().y, y);
}

TEST_F(CloudTest, StaticCloudRestartsAtItsBottomHeightWithANewSpeed) {
    GameObject* go = GameObject::Create("FreeCloud");
    go->GetTransform()->SetPosition({4, 0, 7});
    go->GetTransform()->SetEulerAngles({53, 0, 0});
    // The sprite's normal in world space. A turn about this axis leaves it unchanged, so comparing
    // it later tells such a turn from a tilt.
    const Vector3 facing = go->GetTransform()->GetRotation() * Vector3(0, 0, 1);
    auto* cloud = go->AddComponent<Game::StaticCloud>();
    cloud->maxHight = 10;
    cloud->minHight = -10;
    cloud->minSpeed = 20;
    cloud->maxSpeed = 40;
    tw.Step(1, 0.05f);
    const float first = cloud->CurrentSpeed();
    EXPECT_GE(first, 20.0f);
    EXPECT_LE(first, 40.0f);
    // The cloud starts at height 0, not at minHight, so the first frame shows its rise alone:
    // between 1 and 2 units, depending on the speed drawn.
    EXPECT_NEAR(go->GetTransform()->GetPosition().y, first * 0.05f, 1e-4f);
    int restarts = 0;
    float last = go->GetTransform()->GetPosition().y;
    for (int i = 0; i < 200; ++i) {
        tw.Step(1, 0.05f);
        const Vector3 p = go->GetTransform()->GetPosition();
        if (p.y < last) {
            ++restarts;
            // The restart and the first rise at the new speed fall in one frame. With a new speed
            // of 30, for example, the cloud shows up at -10 + 1.5 = -8.5.
            EXPECT_NEAR(p.y, -10 + cloud->CurrentSpeed() * 0.05f, 1e-4f);
            EXPECT_GE(cloud->CurrentSpeed(), 20.0f);
            EXPECT_LE(cloud->CurrentSpeed(), 40.0f);
            // Turned about its own normal only: a flat sprite never shows its edge.
            const Vector3 now = go->GetTransform()->GetRotation() * Vector3(0, 0, 1);
            EXPECT_GT(glm::dot(now, facing), 0.9999f);
        }
        EXPECT_NEAR(p.x, 4.0f, 1e-4f);
        EXPECT_NEAR(p.z, 7.0f, 1e-4f);
        last = p.y;
    }
    // Even at the lowest speed the cloud climbs 1 unit a frame and needs about 20 frames for the
    // 20 units, so 200 frames leave ample room for five restarts.
    EXPECT_GE(restarts, 5);
}

} // namespace
