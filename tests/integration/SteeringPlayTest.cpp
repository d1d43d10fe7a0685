// Steering as the player sees it, in the shipped game scene: the finger's
// move answers at once, she settles without swinging back, and her whole
// body stays on the screen between the HUD and the banner whatever the drag
// and whatever the screen's shape.
#include "tests/integration/GameFixture.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Screen.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>
#include <limits>

using Engine::Vector2;
using Engine::Vector3;
using Rect = Engine::RectTransform::Rect;

namespace {

constexpr float Dt = 1.0f / 60.0f;

class SteeringPlayTest : public Testing::GameFixture {
protected:
    void TearDown() override {
        Engine::Screen::SetSize(Engine::Screen::DefaultWidth, Engine::Screen::DefaultHeight);
    }

    // In play with nothing thrown at her and no finish coming up.
    void Play() {
        StartLevel();
        if (Engine::GameObject* finish = Active("Finish"))
            finish->SetActive(false);
        Frames(90);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            RemoveAllThrown();
            tw.Step(1, Dt);
        }
    }
    static Game::PlayerMove* Move() {
        Engine::GameObject* p = Active("Player");
        return p ? p->GetComponent<Game::PlayerMove>() : nullptr;
    }
    static Vector3 Point() { return Active("Player/ControlPoint")->GetTransform()->GetPosition(); }
    // Where all of her shows on the screen, pixels: every vertex of every part.
    static Rect BodyOnScreen() {
        const Engine::Camera* cam = Engine::Camera::Main();
        const Engine::Matrix4 vp = cam->ViewProjection();
        const float w = static_cast<float>(Engine::Screen::Width()),
                    h = static_cast<float>(Engine::Screen::Height());
        Vector2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (Engine::MeshRenderer* r :
             Active("Player/Girl")->GetComponentsInChildren<Engine::MeshRenderer>()) {
            const Engine::Mesh* m = r->Mesh.Get();
            if (!m)
                continue;
            const Engine::Matrix4 toClip = vp * r->GetTransform()->LocalToWorldMatrix();
            for (const Vector3& v : m->positions) {
                const Engine::Vector4 c = toClip * Engine::Vector4(v, 1);
                const Vector2 s((c.x / c.w + 1) * 0.5f * w, (c.y / c.w + 1) * 0.5f * h);
                lo = glm::min(lo, s);
                hi = glm::max(hi, s);
            }
        }
        return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    }
};

// The point of her body the spring holds (by her hips), and how fast it goes, world x and z.
Vector2 Held() {
    const Vector3 a =
        Testing::GameFixture::Active("Player/Girl")->GetTransform()->TransformPoint({0, 0, 0.2f});
    return {a.x, a.z};
}
Vector2 HeldSpeed() {
    const Vector3 v =
        Testing::GameFixture::Active("Player/Girl")->GetComponent<Engine::Rigidbody>()->GetVelocity();
    return {v.x, v.z};
}

TEST_F(SteeringPlayTest, AMoveAnswersWithinTwoFramesAndSheStopsWithoutSwingingBack) {
    Play();
    auto& in = Engine::InputSystem::Get();
    const Vector2 c(270, 480);
    struct Case {
        const char* name;
        Vector2 drag;
    };
    const Case cases[] = {{"left", {-100, 0}}, {"right", {100, 0}}, {"up", {0, 100}}, {"down", {0, -100}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Vector2 dir = glm::normalize(k.drag);
        // Back to the middle of the area and still.
        const Rect zone = Move()->playArea.Get()->World();
        Active("Player/ControlPoint")
            ->GetTransform()
            ->SetPosition({zone.x + zone.width / 2, Point().y, zone.y + zone.height / 2});
        Frames(150);
        Vector2 rest(0);
        for (int f = 0; f < 30; ++f) {
            Frames(1);
            rest += (Held() - Vector2(Point().x, Point().z)) / 30.0f;
        }
        // The press and its first move in one frame, as a quick finger gives them.
        const Vector2 from = Held();
        in.MouseDown(c);
        in.MouseMove(c + k.drag);
        Frames(2);
        const float speed = glm::dot(HeldSpeed(), dir);
        EXPECT_GT(speed, 1.2f) << "two frames after the move she is barely under way";
        EXPECT_GT(glm::dot(Held() - from, dir), 0.02f);
        // A short drag, then the finger lifts: she comes to rest at the point
        // without sailing past it and swinging back.
        Frames(16);
        in.MouseUp(c + k.drag);
        Frames(1);
        const Vector2 stop = Vector2(Point().x, Point().z) + rest;
        float past = 0, back = 0;
        for (int f = 0; f < 60; ++f) {
            Frames(1);
            const float along = glm::dot(Held() - stop, dir);
            past = std::max(past, along);
            if (past > 0.05f)
                back = std::max(back, -along);
        }
        EXPECT_LT(past, 0.35f) << "she sails past where the point stopped";
        EXPECT_LT(back, 0.25f) << "she swings back past the point";
        EXPECT_LT(glm::length(Held() - stop), 0.1f) << "a second later she is not at the point";
    }
}

// The banner strip's top and the HUD's bottom, pixels from the bottom of the screen.
float BannerTop() {
    Engine::GameObject* banner = Testing::GameFixture::Active("AdsCanvas/AdsBanner");
    if (!banner)
        return 0;
    const Rect r = banner->GetRectTransform()->GetWorldRect();
    return r.y + r.height;
}
float HudBottom() {
    float bottom = static_cast<float>(Engine::Screen::Height());
    for (const char* path :
         {"UI/Game/Coins", "UI/Game/PauseButton", "UI/Game/LevelPlate", "UI/Game/Progress"})
        if (Engine::GameObject* go = Testing::GameFixture::Active(path))
            bottom = std::min(bottom, go->GetRectTransform()->GetWorldRect().y);
    return bottom;
}

TEST_F(SteeringPlayTest, HerWholeBodyStaysOnTheScreenBetweenTheHudAndTheBannerThroughLongDrags) {
    Play();
    ASSERT_NE(Active("AdsCanvas/AdsBanner"), nullptr) << "no banner to keep clear of";
    auto& in = Engine::InputSystem::Get();
    struct Shape {
        const char* name;
        int width, height;
    };
    const Shape shapes[] = {{"phone", 1080, 1920}, {"tall phone", 1080, 2400}, {"tablet", 1536, 2048}};
    const Vector2 drags[] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {-1, 1}, {1, -1}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Engine::Screen::SetSize(shape.width, shape.height);
        Frames(2);
        const float w = static_cast<float>(shape.width);
        const Vector2 c(w / 2, static_cast<float>(shape.height) / 2);
        for (const Vector2& d : drags) {
            SCOPED_TRACE(testing::Message() << "drag " << d.x << "," << d.y);
            in.MouseDown(c);
            in.MouseMove(c + d * 150.0f);
            // Well past every edge, and the finger held there.
            float worst = 0;
            for (int f = 0; f < 100; ++f) {
                Frames(1);
                const Rect b = BodyOnScreen();
                const float top = HudBottom(), bottom = BannerTop();
                worst = std::max({worst, -b.x, b.x + b.width - w, b.y + b.height - top, bottom - b.y});
            }
            EXPECT_LE(worst, 0.0f) << "her body leaves the play by " << worst << " px";
            in.MouseUp(c + d * 150.0f);
            Frames(1);
        }
    }
}

} // namespace
