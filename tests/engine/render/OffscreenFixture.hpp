/*
 * Opens a hidden context and hands tests the colour of chosen pixels. A test builds its objects
 * with the Make helpers and calls Render, which steps the world and copies the frame into pixels,
 * width and height. At indexes that copy, so it needs a Render first and shows the old picture
 * until the next one. The UI fixture adds canvas helpers to the same cycle.
 */
#pragma once
// The fixtures of the suites that render small scenes offscreen (Mesa's
// software rasteriser in CI) and read pixels back at known places: one
// context for a suite, a fresh world for each test.
#include "engine/core/asset/Assets.hpp"
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"
#include "engine/ui/Canvas.hpp"
#include "tests/support/TestWorld.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine::OffscreenTests {

struct Rgb {
    int r, g, b;
};

class OffscreenRender : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        GraphicsContext::Options o;
        o.visible = false;
        o.width = 540;
        o.height = 960;
        context = GraphicsContext::Create(o);
    }
    static void TearDownTestSuite() { context.reset(); }

    // Without a context the assertion leaves SetUp before a world exists; TearDown then resets an
    // empty pointer, which does nothing.
    void SetUp() override {
        ASSERT_NE(context, nullptr) << "no offscreen OpenGL context (SDL offscreen driver on EGL)";
        Screen::SetSize(540, 960);
        tw = std::make_unique<Testing::TestWorld>();
        RenderSystem::Get().Attach(context.get());
    }
    void TearDown() override {
        // The level is global, so the next test would otherwise start at whatever this one left.
        QualitySettings::SetQualityLevel(2);
        tw.reset();
    }

    Camera* MakeCamera(Vector3 position, Color clear = Color(0, 0, 0, 1)) {
        GameObject* go = GameObject::Create("Camera");
        go->GetTransform()->SetPosition(position);
        Camera* c = go->AddComponent<Camera>();
        c->ClearColor = clear;
        c->NearClip = 0.1f;
        return c;
    }
    MeshRenderer* MakeMesh(const char* mesh, Vector3 position, Color color, Vector3 scale = Vector3(1)) {
        GameObject* go = GameObject::Create(mesh);
        go->GetTransform()->SetPosition(position);
        go->GetTransform()->SetLocalScale(scale);
        MeshRenderer* r = go->AddComponent<MeshRenderer>();
        r->Mesh = Ref<Mesh>(AssetDatabase::Load<Mesh>(mesh));
        r->Color = color;
        return r;
    }

    void Render() {
        tw->Step();
        pixels = RenderSystem::Get().GetRenderer()->ReadPixels(width, height);
    }
    // x from the left, y from the bottom, as screen points are.
    Rgb At(int x, int y) const {
        // Rows are stored top first with four bytes to a pixel, so y is turned over: at 540 x 960,
        // At(0, 0) starts at byte 959 * 540 * 4 = 2071440. x and y must lie inside the frame, as
        // nothing checks them here.
        const size_t i =
            (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    Rgb At(Vector2 p) const { return At(static_cast<int>(p.x), static_cast<int>(p.y)); }
    static int Brightness(Rgb c) { return c.r + c.g + c.b; }

    inline static std::unique_ptr<GraphicsContext> context;
    std::unique_ptr<Testing::TestWorld> tw;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

class OffscreenUi : public OffscreenRender {
protected:
    GameObject* Canvas() {
        GameObject* go = GameObject::CreateUI("Canvas");
        // Within this class the plain name Canvas means this method, hence the qualified type.
        go->AddComponent<Engine::Canvas>();
        go->AddComponent<CanvasScaler>();
        return go;
    }
    // Centre and size are in canvas units. On the 540 x 960 screen the tests reckon two units to a
    // pixel, so a centre of {0, -400} on a canvas lands at pixel (270, 280).
    GameObject* Rect(GameObject* parent, Vector2 centre, Vector2 size) {
        GameObject* go = GameObject::CreateUI("Rect", parent->GetTransform());
        go->GetRectTransform()->SetSizeDelta(size);
        go->GetRectTransform()->SetAnchoredPosition(centre);
        return go;
    }
};

} // namespace Engine::OffscreenTests
