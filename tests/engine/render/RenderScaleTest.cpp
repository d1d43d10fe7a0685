// The 3D scene drawn at the quality's share of the device's pixels, capped at
// a phone's full resolution and lowered while frames are slow, with the UI
// drawn at full resolution over it.
#include "tests/engine/render/OffscreenFixture.hpp"

#include "engine/ui/Text.hpp"

#include <cmath>
#include <cstdlib>

using namespace Engine;
using Engine::OffscreenTests::OffscreenRender;
using Engine::OffscreenTests::OffscreenUi;
using Engine::OffscreenTests::Rgb;

namespace {

// Goes through the three levels and compares the output size, which must not change, with the
// scene's size, which follows the level's render scale.
TEST_F(OffscreenRender, EveryQualityLevelRendersTheFullSize) {
    MakeCamera({0, 0, -5});
    MakeMesh("Quad", {0, 0, 0}, Color(0, 0, 1, 1), Vector3(2));
    for (int level = 0; level < 3; ++level) {
        QualitySettings::SetQualityLevel(level);
        Render();
        SCOPED_TRACE(level);
        EXPECT_EQ(width, 540);
        EXPECT_EQ(height, 960);
        EXPECT_GT(At(270, 480).b, 250);
        // The black corner and the blue centre together show that a smaller scene is spread over
        // the whole output and not left in one part of it.
        EXPECT_EQ(Brightness(At(2, 2)), 0);
        const Renderer& r = *RenderSystem::Get().GetRenderer();
        EXPECT_EQ(r.AppliedSamples(), QualitySettings::Current().MsaaSamples);
        // Rounded to the nearest whole pixel as the renderer is expected to do; truncation could
        // differ by one.
        EXPECT_EQ(r.SceneWidth(), std::lround(540 * QualitySettings::Current().RenderScale));
        EXPECT_EQ(r.SceneHeight(), std::lround(960 * QualitySettings::Current().RenderScale));
    }
    EXPECT_EQ(QualitySettings::WarmUpShaders(), 8); // lit, sky, shadow, present and the four UI programs
}

TEST_F(OffscreenRender, TheScenesPixelsAreCappedAtAPhonesFullResolution) {
    struct Case {
        int width, height;
        float scale, expected;
    };
    // The cap limits the number of pixels, not a side: the figures fit 1080 x 2400 = 2592000. For
    // 3840 x 2160 that gives sqrt(2592000 / 8294400) = 0.5590. 2160 x 4800 at 0.5 meets the cap
    // exactly and keeps its scale, and 2400 x 1080 shows that the orientation does not matter.
    const Case cases[] = {
        {540, 960, 1.0f, 1.0f},   {1081, 2402, 0.75f, 0.75f},  {1081, 2402, 1.0f, 0.9991f},
        {2160, 4800, 0.5f, 0.5f}, {3840, 2160, 1.0f, 0.5590f}, {2400, 1080, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Renderer::SceneScale(c.width, c.height, c.scale), c.expected, 1e-4)
            << c.width << " x " << c.height << " at " << c.scale;

    // A large window at High: the output is the window's, the scene within the cap.
    Screen::SetSize(1600, 2400);
    MakeCamera({0, 0, -5});
    MakeMesh("Quad", {0, 0, 0}, Color(0, 0, 1, 1), Vector3(2));
    QualitySettings::SetQualityLevel(2);
    Render();
    const Renderer& r = *RenderSystem::Get().GetRenderer();
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 2400);
    // By the cap worked out above the scale is sqrt(2592000 / 3840000), about 0.8216, giving 1315
    // x 1972 = 2593180 pixels. Rounding both sides up can thus go slightly over, hence the factor
    // 1.002.
    EXPECT_LE(r.SceneWidth() * r.SceneHeight(), 1.002 * Renderer::MaxScenePixels)
        << "rounded to whole pixels";
    // The lower bound makes sure the scene uses the room it has and is not shrunk further than the
    // cap asks.
    EXPECT_GT(r.SceneWidth() * r.SceneHeight(), 0.99 * Renderer::MaxScenePixels);
    EXPECT_GT(At(800, 1200).b, 250);
}

// A window's frames take real time; when they stay slow the scene's
// resolution goes down, and a quality the player picks starts at its own.
TEST_F(OffscreenRender, SlowFramesLowerTheScenesResolutionWhenItFollowsTheFrameTimes) {
    MakeCamera({0, 0, -5});
    MakeMesh("Quad", {0, 0, 0}, Color(0, 0, 1, 1), Vector3(2));
    QualitySettings::SetQualityLevel(2);
    RenderSystem& rs = RenderSystem::Get();
    EXPECT_FALSE(rs.DynamicResolutionOn()) << "an offscreen context draws what it is asked, at any pace";
    // A hundred frames of 30 ms, three seconds in all. With the switch off they must change
    // nothing; the same run after it is turned on must lower the factor.
    tw->Step(100, 0.030f);
    EXPECT_EQ(rs.GetRenderer()->SceneWidth(), 540);
    rs.SetDynamicResolution(true);
    tw->Step(100, 0.030f);
    Render();
    const Renderer& r = *rs.GetRenderer();
    EXPECT_LT(r.DynamicFactor(), 1.0f);
    // The level's own scale is 1 here, as the width of 540 above shows, so the factor alone sets
    // the width.
    EXPECT_EQ(r.SceneWidth(), std::lround(540 * r.DynamicFactor()));
    EXPECT_EQ(width, 540) << "the output and its UI stay at full size";
    EXPECT_GT(At(270, 480).b, 250);
    QualitySettings::SetQualityLevel(1);
    Render();
    // Choosing another level discards the factor learnt from slow frames, so only the level's
    // scale remains.
    EXPECT_EQ(r.DynamicFactor(), 1.0f);
    EXPECT_EQ(r.SceneWidth(), std::lround(540 * QualitySettings::Current().RenderScale));
    // TearDown does not turn the switch off, so the test does it.
    rs.SetDynamicResolution(false);
}

TEST_F(OffscreenUi, TextIsDrawnAtFullResolutionAtEveryRenderScale) {
    // A flat background looks the same at any scene resolution, so a difference between the
    // pictures can only come from the text. Its brightness is about 357, far below the 600 that
    // counts as text further down.
    MakeCamera({0, 0, -5}, Color(0.2f, 0.4f, 0.8f, 1));
    GameObject* canvas = Canvas();
    Text* t = Rect(canvas, {0, 0}, {500, 120})->AddComponent<Text>(); // pixels 20..520 x 420..540
    t->SetText("Level 12 · 345");
    t->FontSize = 56;
    t->Color = Color(1, 1, 1, 1);
    t->Alignment = TextAnchor::MiddleCenter;
    // Collects the pixels in a fixed order, so that index i means the same place in both pictures.
    // The area is wider than the label and takes in some background around it.
    auto label = [&] {
        std::vector<Rgb> out;
        for (int y = 420; y < 540; ++y)
            for (int x = 20; x < 520; ++x)
                out.push_back(At(x, y));
        return out;
    };
    QualitySettings::SetQualityLevel(2);
    Render();
    const std::vector<Rgb> full = label();
    int bright = 0;
    for (const Rgb& c : full)
        bright += Brightness(c) > 600 ? 1 : 0;
    ASSERT_GT(bright, 500) << "the label is drawn";
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        QualitySettings::SetQualityLevel(level);
        Render();
        // Makes sure the scene really is smaller at this level; otherwise equal pictures would
        // prove nothing.
        ASSERT_LT(RenderSystem::Get().GetRenderer()->SceneWidth(), 540);
        const std::vector<Rgb> scaled = label();
        // Counts the pixels whose channel sum is off by more than 3, which forgives rounding but
        // not glyph edges softened by scaling.
        int differing = 0;
        for (size_t i = 0; i < full.size(); ++i)
            differing += std::abs(Brightness(full[i]) - Brightness(scaled[i])) > 3 ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
