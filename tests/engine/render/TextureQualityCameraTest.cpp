/*
 * Checks image files read back as textures, the quality levels, and the camera's projection and
 * choice of main camera. The three fixtures share one kind of test world, and the tests look at
 * values without drawing a frame. Quality level and screen size are static state, so one fixture
 * puts the level back after each test and another sets the size before each.
 */
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/Screen.hpp"
#include "engine/render/Texture.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace {

// The folder is a function static: made at the first call and shared by the later ones, so callers
// must pick different names. Just a path is returned and no file is made, which is what the
// missing.png case relies on.
std::filesystem::path TempFile(const std::string& name) {
    static const Testing::TempDir folder{"ff_render"};
    return folder / name;
}

class Textures : public Testing::WorldTest {};

TEST_F(Textures, PngRoundTripKeepsEveryPixel) {
    // Unequal sides would show width and height swapped, and marks in two opposite corners would
    // show a flip. Comparing the stored pixels of both textures keeps the rounding of the 0.5
    // alpha out of it.
    auto t = Texture::Solid(3, 2, Color(0, 0, 1, 1));
    t->SetPixel(0, 0, Color(1, 0, 0, 1));
    t->SetPixel(2, 1, Color(0, 1, 0, 0.5f));
    const auto file = TempFile("roundtrip.png");
    ASSERT_TRUE(WritePng(file, t->Width(), t->Height(), t->Pixels()));
    auto back = Texture::LoadFile(file);
    std::filesystem::remove(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Width(), 3);
    EXPECT_EQ(back->Height(), 2);
    EXPECT_EQ(back->Pixels(), t->Pixels());
}

TEST_F(Textures, BrokenImageFileFailsWithItsName) {
    const auto file = TempFile("broken.png");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is loaded.
    std::ofstream(file) << "this is no image";
    EXPECT_EQ(Texture::LoadFile(file), nullptr);
    std::filesystem::remove(file);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, file.string()));
    EXPECT_EQ(Texture::LoadFile(TempFile("missing.png")), nullptr);
}

TEST_F(Textures, ShippedAndGeneratedTexturesLoadByName) {
    Texture* cloud = AssetDatabase::Load<Texture>("cloud.png");
    ASSERT_NE(cloud, nullptr);
    EXPECT_GT(cloud->Width(), 0);
    EXPECT_EQ(cloud->GetName(), "cloud.png");
    for (const char* n : {"UISprite", "Knob", "Star", "Checkmark"}) {
        Texture* t = AssetDatabase::Load<Texture>(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_GT(t->Width(), 0) << n;
    }
    // The generated loading backgrounds are JPEG: read as textures like the PNGs.
    Texture* sky = AssetDatabase::Load<Texture>("loading_sky_day.jpg");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->Width(), 540);
    EXPECT_EQ(sky->Height(), 960);
    // Rows count from the bottom up here, so row 960 - 20 = 940 lies near the top of the picture.
    const Color top = sky->GetPixel(20, sky->Height() - 20);
    EXPECT_GT(top.b, top.r) << "a daytime sky is blue";
    // The knob is opaque in its middle and clear in its corners.
    Texture* knob = AssetDatabase::Load<Texture>("Knob");
    EXPECT_FLOAT_EQ(knob->GetPixel(32, 32).a, 1.0f);
    EXPECT_FLOAT_EQ(knob->GetPixel(0, 0).a, 0.0f);
}

class Quality : public Testing::WorldTest {
protected:
    void TearDown() override { QualitySettings::SetQualityLevel(2); }
};

TEST_F(Quality, LevelsAreSelectedByIndexClampedAndCapTheFarClip) {
    EXPECT_THAT(QualitySettings::Names(), ::testing::ElementsAre("Low", "Medium", "High"));
    GameObject* go = GameObject::Create("Cam");
    Camera* cam = go->AddComponent<Camera>();
    cam->FarClip = 1000;
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    // The camera asks for 1000 and the lowest level allows less, so the level's limit wins. At
    // level 2 below, the camera's own 1000 comes through.
    EXPECT_FLOAT_EQ(cam->EffectiveFarClip(), QualitySettings::Levels()[0].FarClip);
    EXPECT_FALSE(QualitySettings::Current().Shadows);
    QualitySettings::SetQualityLevel(2);
    EXPECT_FLOAT_EQ(cam->EffectiveFarClip(), 1000.0f);
    EXPECT_TRUE(QualitySettings::Current().Shadows);

    // 7 becomes 2 and -1 becomes 0, with one warning for each; the valid calls above add none,
    // hence a count of 2.
    QualitySettings::SetQualityLevel(7);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 2);
    QualitySettings::SetQualityLevel(-1);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_EQ(tw.Log().Count(LogLevel::Warning), 2u);
}

TEST_F(Quality, ExpensiveChangesCanWaitAndWarmUpWithoutRendererDoesNothing) {
    // With false the costly part of the change is left pending; the next call passes true, which
    // applies it and clears the flag.
    QualitySettings::SetQualityLevel(0, false);
    EXPECT_TRUE(QualitySettings::ExpensiveChangesPending());
    QualitySettings::SetQualityLevel(1, true);
    EXPECT_FALSE(QualitySettings::ExpensiveChangesPending());
    EXPECT_EQ(QualitySettings::WarmUpShaders(), 0);
}

class Cameras : public Testing::WorldTest {
protected:
    // The expected figures below follow from this size: the centre of the view is at 270, 480 and
    // its top edge at 960.
    void SetUp() override { Screen::SetSize(540, 960); }
};

TEST_F(Cameras, ProjectionMapsTheViewAndBack) {
    GameObject* go = GameObject::Create("Cam");
    go->SetTag("MainCamera");
    go->GetTransform()->SetPosition({0, 1, -10});
    Camera* cam = go->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), cam);

    // The point is level with the camera and 10 ahead of it, so it lands in the middle, and z
    // holds the distance along the view: 0 - (-10) = 10.
    const Vector3 centre = cam->WorldToScreenPoint({0, 1, 0});
    EXPECT_NEAR(centre.x, 270, 1e-3);
    EXPECT_NEAR(centre.y, 480, 1e-3);
    EXPECT_NEAR(centre.z, 10, 1e-4);
    // Up and right in the world are up and right on the screen.
    EXPECT_GT(cam->WorldToScreenPoint({0, 2, 0}).y, 480);
    EXPECT_GT(cam->WorldToScreenPoint({1, 1, 0}).x, 270);
    // The top edge of the view at 60 degrees.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 1 + 10 * std::tan(glm::radians(30.0f)), 0}).y, 960, 0.05);

    const Ray ray = cam->ScreenPointToRay({270, 480});
    EXPECT_NEAR(ray.direction.z, 1, 1e-5);
    // The third value is depth along the view, not length along the ray, so a point off the centre
    // still ends at z = -10 + 10 = 0.
    const Vector3 back = cam->ScreenToWorldPoint({400, 100, 10});
    const Vector3 again = cam->WorldToScreenPoint(back);
    EXPECT_NEAR(again.x, 400, 1e-2);
    EXPECT_NEAR(again.y, 100, 1e-2);
    EXPECT_NEAR(back.z, 0, 1e-3);

    go->SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
}

// The main camera is the one AllCameras puts first among those tagged
// "MainCamera" (lowest depth, then the earliest made), else the first of
// them all: checked over many mixes of depths, tags and switched-off cameras.
TEST_F(Cameras, MainIsTheFirstTaggedInDrawOrderElseTheFirst) {
    // A fixed seed and plain remainders give the same 200 rounds on each run, so a round number in
    // a failure can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<GameObject*> made;
        const int n = 1 + static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create("Cam" + std::to_string(i));
            Camera* cam = go->AddComponent<Camera>();
            // Few depths, so that ties are common.
            cam->Depth = static_cast<float>(rng() % 3);
            if (rng() % 3 == 0)
                go->SetTag("MainCamera");
            if (rng() % 5 == 0)
                go->SetActive(false);
            if (rng() % 5 == 0)
                cam->SetEnabled(false);
            made.push_back(go);
        }
        // The expected camera is picked from this list, so the test checks the choice of the main
        // camera and takes the order of the list as given. An empty list, with all cameras
        // switched off, must give null.
        const std::vector<Camera*> all = Camera::AllCameras();
        Camera* expected = all.empty() ? nullptr : all.front();
        for (Camera* c : all)
            if (c->GetGameObject()->CompareTag("MainCamera")) {
                expected = c;
                break;
            }
        ASSERT_EQ(Camera::Main(), expected) << "round " << round;
        // Destroyed at once, so that the next round starts without these cameras.
        for (GameObject* go : made)
            DestroyImmediate(go);
    }
}

} // namespace
