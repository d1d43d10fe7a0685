// The core mechanic: a finger drag moves the point the character hangs from,
// at one speed in the drag's direction, inside the play area; the area is
// what the camera shows between the HUD and the bottom of the screen.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Screen.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/TouchController.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

// One physics step a frame: the point moves in the steps.
constexpr float Dt = 0.02f;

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
        tw.Step(15, Dt);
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

TEST_F(SteeringTest, AFirstMoveReportedWithThePressSteersAtOnce) {
    // A fast finger: the press and its first move arrive in one frame, and the
    // finger then holds still. By mouse and by touch.
    for (bool finger : {false, true}) {
        SCOPED_TRACE(finger ? "touch" : "mouse");
        PlaceAt(0, 0);
        const Vector2 down(270, 480), to(200, 480);
        if (finger) {
            Input().TouchDown(0, down);
            Input().TouchMove(0, to);
        } else {
            Input().MouseDown(down);
            Input().MouseMove(to);
        }
        tw.Step(1, Dt);
        EXPECT_NEAR(touch->DirectionMove.x, -1, 1e-6f);
        EXPECT_NEAR(Point().x, -5 * Dt, 1e-4f) << "the point moves in the frame of the move";
        tw.Step(4, Dt);
        EXPECT_NEAR(Point().x, -5 * 5 * Dt, 1e-4f);
        if (finger)
            Input().TouchUp(0, to);
        else
            Input().MouseUp(to);
        tw.Step(1, Dt);
    }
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

TEST_F(SteeringTest, APointLeftOutsideAShrunkenAreaStaysUntilSteeredAndSteersOnlyBackIn) {
    PlaceAt(1.9f, -4.8f);
    tw.Step(1, Dt);
    // The area halves: 2.1 by 5.05 units around the same centre.
    area->GetGameObject()->GetRectTransform()->SetSizeDelta({210, 505});
    tw.Step(5, Dt);
    EXPECT_NEAR(Point().x, 1.9f, 1e-4f) << "the point is not dragged along";
    EXPECT_NEAR(Point().z, -4.8f, 1e-4f);
    EXPECT_NEAR(move->XMax(), 1.05f, 1e-4f);
    EXPECT_NEAR(move->ZMin(), -2.575f, 1e-4f);
    const Vector2 down(270, 480);
    // Further out: nothing moves. Back in: it goes, and stays inside after.
    Input().MouseDown(down);
    Input().MouseMove(down + Vector2(100, -100));
    tw.Step(10, Dt);
    EXPECT_NEAR(Point().x, 1.9f, 1e-4f);
    EXPECT_NEAR(Point().z, -4.8f, 1e-4f);
    Input().MouseMove(down + Vector2(-100, 100));
    tw.Step(120, Dt);
    EXPECT_NEAR(Point().x, -1.05f, 1e-4f);
    EXPECT_NEAR(Point().z, 2.475f, 1e-4f);
    Input().MouseUp(down);
    tw.Step(1, Dt);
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
    tw.Step(10, Dt);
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

// The area seen: a camera looking down at the plane she falls in from
// behind, a HUD bar across the top of a screen-space canvas.
constexpr const char* ViewScene = R"({"objects": [
  {"name": "Camera", "transform": {"Position": [0, -8, -12], "Rotation": [55, 0, 0]},
   "components": [{"type": "Engine.Camera", "FieldOfView": 60}]},
  {"name": "Body", "transform": {"Position": [0, -20, 0]}},
  {"name": "UI", "rect": {"SizeDelta": [1080, 1920]},
   "components": [{"type": "Engine.Canvas"},
                  {"type": "Engine.CanvasScaler", "UiScaleMode": "ScaleWithScreenSize",
                   "ReferenceResolution": [1080, 1920], "MatchWidthOrHeight": 0.5}],
   "children": [{"name": "Bar", "rect": {"AnchorMin": [0, 1], "AnchorMax": [1, 1], "Pivot": [0.5, 1],
                                         "SizeDelta": [0, 240]}}]},
  {"name": "Area", "components": [{"type": "Game.PlayArea", "camera": "Camera", "plane": "Body",
                                   "hud": ["UI/Bar"], "reach": 1.0, "screenMargin": 4}]}
]})";

class PlayAreaViewTest : public Testing::WorldTest {
protected:
    void TearDown() override { Screen::SetSize(Screen::DefaultWidth, Screen::DefaultHeight); }
    Camera* Cam() { return tw.Find("Camera")->GetComponent<Camera>(); }
    Vector2 OnScreen(float x, float z) { return Vector2(Cam()->WorldToScreenPoint({x, -20, z})); }
};

TEST_F(PlayAreaViewTest, HerReachAroundTheAreaIsOnTheScreenBelowTheHudAtEveryShape) {
    ASSERT_TRUE(tw.LoadSceneText("View", ViewScene));
    auto* area = tw.Find("Area")->GetComponent<Game::PlayArea>();
    struct Shape {
        const char* name;
        int width, height;
    };
    // From the narrowest screen to the widest.
    const Shape shapes[] = {{"tall phone", 1080, 2400}, {"phone", 540, 960}, {"tablet", 1536, 2048}};
    float lastWidth = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Screen::SetSize(shape.width, shape.height);
        tw.Step(1);
        const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
        const RectTransform::Rect band = area->Band();
        const RectTransform::Rect bar = tw.Find("UI/Bar")->GetRectTransform()->GetWorldRect();
        EXPECT_NEAR(band.y + band.height, bar.y - 4, 0.5f) << "the band ends below the HUD";
        EXPECT_NEAR(band.y, 4, 0.5f);
        EXPECT_NEAR(band.width, w - 8, 0.5f);

        // A ball of her reach around every corner of the area shows inside the band.
        const RectTransform::Rect z = area->World();
        ASSERT_GT(z.width, 0);
        ASSERT_GT(z.height, 0);
        float worst = -1e9f;
        for (float x : {z.x, z.x + z.width})
            for (float y : {z.y, z.y + z.height})
                for (int i = 0; i < 400; ++i) {
                    // Points spread evenly over the ball's surface.
                    const float up = 1 - 2 * (i + 0.5f) / 400, ring = std::sqrt(1 - up * up);
                    const float turn = 2.39996f * static_cast<float>(i);
                    const Vector3 at(x + ring * std::cos(turn), -20 + up, y + ring * std::sin(turn));
                    const Vector2 p(Cam()->WorldToScreenPoint(at));
                    worst = std::max({worst, band.x - p.x, p.x - band.x - band.width, band.y - p.y,
                                      p.y - band.y - band.height});
                }
        EXPECT_LT(worst, 2.5f) << "her reach shows outside the band by " << worst << " px";
        EXPECT_GT(worst, -3.0f) << "the area keeps her further in than it must";
        // And no tighter than it must be: the area seen touches the band's
        // bottom and top, and the screen's sides where it is narrowest (nearest).
        RectTransform::Rect seen;
        ASSERT_TRUE(area->Seen(seen));
        const float midX = seen.x + seen.width / 2;
        EXPECT_NEAR(OnScreen(midX, seen.y).y, band.y, 1.0f);
        EXPECT_NEAR(OnScreen(midX, seen.y + seen.height).y, band.y + band.height, 1.0f);
        EXPECT_NEAR(OnScreen(seen.x, seen.y).x, band.x, 1.0f);
        EXPECT_NEAR(OnScreen(seen.x + seen.width, seen.y).x, band.x + band.width, 1.0f);
        EXPECT_LT(z.width, seen.width);
        EXPECT_LT(z.height, seen.height - 2);
        // A wider screen shows more of the plane.
        EXPECT_GT(seen.width, lastWidth);
        lastWidth = seen.width;
        (void)h;
    }
}

TEST_F(PlayAreaViewTest, AHiddenHudGivesItsRoomToThePlayAndACameraLookingAwayKeepsTheLastArea) {
    ASSERT_TRUE(tw.LoadSceneText("View", ViewScene));
    auto* area = tw.Find("Area")->GetComponent<Game::PlayArea>();
    tw.Step(1);
    const RectTransform::Rect withHud = area->World();
    tw.Find("UI/Bar")->SetActive(false);
    EXPECT_NEAR(area->Band().y + area->Band().height, Screen::Height() - 4, 0.5f);
    const RectTransform::Rect without = area->World();
    EXPECT_GT(without.y + without.height, withHud.y + withHud.height + 0.5f);
    EXPECT_NEAR(without.y, withHud.y, 1e-4f);

    // Looking up at the sky the band never meets the plane: the area stays as last seen.
    tw.Find("Camera")->GetTransform()->SetRotation(EulerDegrees(Vector3(-60, 0, 0)));
    RectTransform::Rect none;
    EXPECT_FALSE(area->Seen(none));
    const RectTransform::Rect kept = area->World();
    EXPECT_FLOAT_EQ(kept.x, without.x);
    EXPECT_FLOAT_EQ(kept.height, without.height);
}

} // namespace
