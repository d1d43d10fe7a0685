// The core mechanic: a finger drag moves the point the character hangs from,
// at one speed in the drag's direction, inside the play area.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/TouchController.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

constexpr float Dt = 1.0f / 60.0f;

// A character rig as the game scene has it: the touch reader and the mover on
// one object, the control point below it, and a play area of 4.2 by 10.1
// units laid out on a world canvas.
class SteeringTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        GameObject* zone = GameObject::CreateUI("GameZone");
        RectTransform* r = zone->GetRectTransform();
        r->SetSizeDelta({420, 1010});
        r->SetPosition({0, -0.05f, 0});
        r->SetLocalScale({0.01f, 0.01f, 0.01f});
        area = zone->AddComponent<Game::PlayArea>();

        GameObject* player = GameObject::Create("Player");
        player->GetTransform()->SetPosition({0, -20, 0});
        touch = player->AddComponent<Game::TouchController>();
        move = player->AddComponent<Game::PlayerMove>();
        point = GameObject::Create("ControlPoint", player->GetTransform());
        move->touch = Ref<Game::TouchController>(touch);
        move->ControlPoint = Ref<GameObject>(point);
        move->playArea = Ref<Game::PlayArea>(area);
        tw.Step(1, Dt);
    }

    Vector3 Point() const { return point->GetTransform()->GetPosition(); }
    void PlaceAt(float x, float z) { point->GetTransform()->SetPosition({x, -20, z}); }

    InputSystem& Input() { return InputSystem::Get(); }

    Game::PlayArea* area = nullptr;
    Game::TouchController* touch = nullptr;
    Game::PlayerMove* move = nullptr;
    GameObject* point = nullptr;
};

TEST_F(SteeringTest, DragDirectionMovesThePointAtOneSpeedWhateverTheDragLength) {
    struct Case {
        const char* name;
        Vector2 drag;   // pixels, screen axes (x right, y up)
        Vector2 motion; // world x and z per second
    };
    const float d = 5.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"right", {120, 0}, {5, 0}},    {"up", {0, 40}, {0, 5}},        {"left", {-300, 0}, {-5, 0}},
        {"down", {0, -80}, {0, -5}},    {"diagonal", {30, 30}, {d, d}}, {"one pixel", {1, 0}, {5, 0}},
        {"long", {400, -300}, {4, -3}}, {"held still", {0, 0}, {0, 0}},
    };
    const Vector2 down(270, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceAt(0, 0);
        Input().MouseDown(down);
        tw.Step(1, Dt);
        Input().MouseMove(down + c.drag);
        tw.Step(1, Dt);
        // Three tenths of a second: short of every edge of the area.
        const Vector3 from = Point();
        tw.Step(18, Dt);
        const Vector3 moved = Point() - from;
        EXPECT_NEAR(moved.x, c.motion.x * 0.3f, 1e-3f);
        EXPECT_NEAR(moved.z, c.motion.y * 0.3f, 1e-3f);
        EXPECT_FLOAT_EQ(moved.y, 0) << "the point keeps the character's height";
        Input().MouseUp(down + c.drag);
        tw.Step(1, Dt);
    }
}

TEST_F(SteeringTest, DirectionIsFromWhereTheFingerCameDownNotFromTheLastFrame) {
    const Vector2 down(270, 480);
    Input().MouseDown(down);
    tw.Step(1, Dt);
    // Far to the right, then back to just left of the touch-down point: left.
    Input().MouseMove(down + Vector2(200, 0));
    tw.Step(1, Dt);
    Input().MouseMove(down + Vector2(-5, 0));
    tw.Step(1, Dt);
    EXPECT_NEAR(touch->DirectionMove.x, -1, 1e-6f);
    EXPECT_NEAR(touch->DirectionMove.y, 0, 1e-6f);
}

TEST_F(SteeringTest, NothingMovesOnceTheFingerIsLifted) {
    PlaceAt(0, 0);
    const Vector2 down(270, 480);
    Input().MouseDown(down);
    tw.Step(1, Dt);
    Input().MouseMove(down + Vector2(0, 60));
    tw.Step(10, Dt);
    ASSERT_GT(Point().z, 0.5f);
    Input().MouseUp(down + Vector2(0, 60));
    tw.Step(1, Dt);
    EXPECT_EQ(touch->DirectionMove, Vector2(0));
    EXPECT_FALSE(touch->IsDrag());
    const Vector3 at = Point();
    tw.Step(60, Dt);
    EXPECT_EQ(Point(), at);
}

TEST_F(SteeringTest, ThePointStaysInsideThePlayArea) {
    // The area's x range bounds world x, its y range world z: [-2.1, 2.1] by [-5.1, 5.0].
    struct Case {
        const char* name;
        Vector2 drag;
        float x, z;
    };
    const Case cases[] = {
        {"right edge", {100, 0}, 2.1f, 0},  {"left edge", {-100, 0}, -2.1f, 0},
        {"top edge", {0, 100}, 0, 5.0f},    {"bottom edge", {0, -100}, 0, -5.1f},
        {"corner", {100, 100}, 2.1f, 5.0f},
    };
    const Vector2 down(270, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceAt(0, 0);
        Input().MouseDown(down);
        tw.Step(1, Dt);
        Input().MouseMove(down + c.drag);
        // Three seconds at 5 units a second: far past every edge.
        tw.Step(180, Dt);
        EXPECT_NEAR(Point().x, c.x, 1e-4f);
        EXPECT_NEAR(Point().z, c.z, 1e-4f);
        Input().MouseUp(down + c.drag);
        tw.Step(1, Dt);
    }
}

TEST_F(SteeringTest, APointOutsideAShrunkenAreaIsPutOnItsNearestEdgeInOneFrame) {
    PlaceAt(1.9f, -4.8f);
    tw.Step(1, Dt);
    // The area halves: 2.1 by 5.05 units around the same centre.
    area->GetGameObject()->GetRectTransform()->SetSizeDelta({210, 505});
    tw.Step(1, Dt);
    EXPECT_NEAR(Point().x, 1.05f, 1e-4f);
    EXPECT_NEAR(Point().z, -2.575f, 1e-4f);
    EXPECT_NEAR(move->XMax(), 1.05f, 1e-4f);
    EXPECT_NEAR(move->ZMin(), -2.575f, 1e-4f);
}

TEST_F(SteeringTest, PlayAreaIsTheRectCentredOnItsWorldPositionAndScaled) {
    struct Case {
        Vector2 size;
        Vector3 position, scale;
    };
    const Case cases[] = {
        {{420, 1010}, {0, 0, 0}, {0.01f, 0.01f, 0.01f}},
        {{200, 100}, {3, -2, 50}, {0.02f, 0.05f, 1}},
        {{10, 10}, {-1, 1, 0}, {1, 2, 3}},
    };
    RectTransform* r = area->GetGameObject()->GetRectTransform();
    for (const Case& c : cases) {
        r->SetSizeDelta(c.size);
        r->SetPosition(c.position);
        r->SetLocalScale(c.scale);
        const float w = c.size.x * c.scale.x, h = c.size.y * c.scale.y;
        const RectTransform::Rect z = area->World();
        EXPECT_NEAR(z.width, w, 1e-3f);
        EXPECT_NEAR(z.height, h, 1e-3f);
        EXPECT_NEAR(z.x, c.position.x - w / 2, 1e-3f);
        EXPECT_NEAR(z.y, c.position.y - h / 2, 1e-3f);
    }
}

TEST_F(SteeringTest, OnlyTheFirstFingerSteers) {
    PlaceAt(0, 0);
    // The first finger drags right; a second one comes down and drags left.
    Input().TouchDown(0, {200, 400});
    tw.Step(1, Dt);
    Input().TouchMove(0, {260, 400});
    Input().TouchDown(1, {300, 600});
    tw.Step(1, Dt);
    Input().TouchMove(1, {100, 600});
    tw.Step(1, Dt);
    EXPECT_NEAR(touch->DirectionMove.x, 1, 1e-6f);
    const Vector3 from = Point();
    tw.Step(12, Dt);
    EXPECT_NEAR(Point().x - from.x, 1.0f, 1e-3f);
    // The second finger lifting changes nothing; the first one lifting stops her.
    Input().TouchUp(1, {100, 600});
    tw.Step(1, Dt);
    EXPECT_TRUE(touch->IsDrag());
    Input().TouchUp(0, {260, 400});
    tw.Step(1, Dt);
    EXPECT_FALSE(touch->IsDrag());
    EXPECT_EQ(touch->DirectionMove, Vector2(0));
}

TEST_F(SteeringTest, SteeringOffKeepsTheLastDirection) {
    PlaceAt(0, 0);
    Input().MouseDown({270, 480});
    tw.Step(1, Dt);
    Input().MouseMove({270, 520});
    tw.Step(1, Dt);
    touch->isMoveblePlayer = false;
    Input().MouseUp({270, 520});
    tw.Step(1, Dt);
    EXPECT_EQ(touch->DirectionMove, Vector2(0, 1));
}

} // namespace
