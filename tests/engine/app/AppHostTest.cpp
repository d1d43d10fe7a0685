/*
 * Runs AppHost against a test world without a visible window and checks what a run returns, draws
 * and logs. The host tests fill an Options, create the host and call Start; once that has
 * succeeded, Run plays the whole run or Step plays single frames. Scripts and images pass through
 * one temporary folder, and the screen size is global, so the fixture puts it back after each
 * test. Size parsing and frame pacing are tested on plain values with no host at all.
 */
#include "engine/app/AppHost.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Widgets.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TestWorld.hpp"

#include <fstream>

using namespace Engine;

namespace {

// The folder is made on the first call and shared by every later one in the process, so each test
// needs a file name of its own.
std::filesystem::path Temp(const std::string& name) {
    static const Testing::TempDir folder{"ff_app"};
    return folder / name;
}

TEST(AppHostSize, ParsesWidthByHeightWithinLimits) {
    const struct {
        const char* text;
        bool ok;
        int w, h;
    } cases[] = {{"540x960", true, 540, 960}, {"1080X1920", true, 1080, 1920}, {"16x16", true, 16, 16},
                 {"15x100", false, 0, 0},     {"100x9000", false, 0, 0},       {"540", false, 0, 0},
                 {"x960", false, 0, 0},       {"540x", false, 0, 0},           {"54ax960", false, 0, 0},
                 {"540x960x2", false, 0, 0}};
    // For the width 16 passes and 15 does not, so the lower limit is exactly 16. A second
    // separator or a stray letter refuses the whole text instead of using the digits before it.
    for (const auto& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(AppHost::ParseSize(c.text, w, h), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        }
    }
}

class Host : public Testing::WorldTest {
protected:
    // Starting a host changes the static screen size (to 300x400 in the first test), and that
    // outlives the host.
    void TearDown() override { Screen::SetSize(540, 960); }
};

TEST_F(Host, HeadlessRunsTheFramesAskedOnAManualClock) {
    AppHost::Options o;
    o.headless = true;
    o.frames = 12;
    o.width = 300;
    o.height = 400;
    AppHost host(tw.World(), o);
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    EXPECT_EQ(host.GetBackend(), AppHost::Backend::Headless);
    EXPECT_EQ(Screen::Width(), 300);
    const auto r = host.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.frames, 12);
    // Each frame counts as 1/60 s however long it really took, so 12 frames make 0.2 s.
    EXPECT_NEAR(r.simulatedSeconds, 12.0 / 60.0, 1e-6);
    EXPECT_EQ(tw.World().FramesRun(), 12);
}

// A caller that looks at every frame (the bot) ends the run itself: the
// length a headless run is otherwise given does not cut it short, and a
// limit that was asked for still holds (the frame that reaches it is the
// last, with nothing after it to look at).
TEST_F(Host, TheHookAfterEachFrameEndsTheRunWithinTheLimitsAsked) {
    // With a limit of 5 the hook sees frames 1 to 4 and the fifth ends the run unseen, hence 5 ran
    // and 4 seen. With a limit of 20 the hook stops first, so both are 3.
    const struct {
        int64_t frames;
        int hookStopsAfter;
        int64_t ran;
        int seen;
    } cases[] = {{-1, 700, 700, 700}, {5, 1000, 5, 4}, {20, 3, 3, 3}};
    for (const auto& c : cases) {
        AppHost::Options o;
        o.headless = true;
        o.frames = c.frames;
        AppHost host(tw.World(), o);
        std::string error;
        ASSERT_TRUE(host.Start(error)) << error;
        int seen = 0;
        // Returning false ends the run. For a stop after 3 the calls compare 1 < 3, 2 < 3 and 3 <
        // 3, so the third is the last. The world is shared by the cases, but the result counts
        // only this run's frames.
        const auto r = host.Run([&] { return ++seen < c.hookStopsAfter; });
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.frames, c.ran) << "limit " << c.frames << ", hook done after " << c.hookStopsAfter;
        EXPECT_EQ(seen, c.seen);
    }
}

TEST_F(Host, AReplayedScriptClicksAButtonAndEndsTheRun) {
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* b = GameObject::CreateUI("Button", canvas->GetTransform());
    b->GetRectTransform()->SetSizeDelta({200, 100});
    b->AddComponent<Image>();
    int clicks = 0;
    b->AddComponent<Button>()->OnClick.AddListener([&] { ++clicks; });

    const auto script = Temp("tap.txt");
    // A line holds the frame, the event and its position; 270 480 is the middle of a 540x960
    // screen. The temporary stream closes at the end of the statement, so the text is on disk
    // before Start reads it.
    std::ofstream(script) << "3 mouse_down 270 480\n4 mouse_up 270 480\n";
    AppHost::Options o;
    o.headless = true;
    o.inputScript = script.string();
    AppHost host(tw.World(), o);
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    const auto r = host.Run();
    std::filesystem::remove(script);
    EXPECT_EQ(clicks, 1);
    // No frame limit was set: the run ends with the frame of the last scripted event.
    EXPECT_EQ(r.frames, 4);
}

TEST_F(Host, BadInputScriptStopsTheStartWithTheFileNamed) {
    const auto script = Temp("bad.txt");
    std::ofstream(script) << "1 jump\n";
    AppHost::Options o;
    o.headless = true;
    o.inputScript = script.string();
    AppHost host(tw.World(), o);
    std::string error;
    EXPECT_FALSE(host.Start(error));
    std::filesystem::remove(script);
    // The message has to carry both the path and the line, so that a user can find the bad entry.
    EXPECT_NE(error.find(script.string()), std::string::npos) << error;
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST_F(Host, ScreenshotRendersOffscreenAtTheAskedSize) {
    GameObject* canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* box = GameObject::CreateUI("Box", canvas->GetTransform());
    box->GetRectTransform()->SetSizeDelta({100, 100});
    box->AddComponent<Image>()->Color = Color(0, 1, 0, 1);

    const auto shot = Temp("shot.png");
    AppHost::Options o;
    // A screenshot without the headless option selects the offscreen backend, which does render.
    o.screenshot = shot.string();
    o.width = 200;
    o.height = 300;
    o.frames = 2;
    {
        // The host is destroyed before the image is read, so the checks see only what it left on
        // disk.
        AppHost host(tw.World(), o);
        std::string error;
        ASSERT_TRUE(host.Start(error)) << error;
        EXPECT_EQ(host.GetBackend(), AppHost::Backend::Offscreen);
        EXPECT_EQ(host.Run().exitCode, 0);
    }
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(ReadPng(shot, w, h, px));
    std::filesystem::remove(shot);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 300);
    // Row 150, column 100 of an image 200 wide with 4 bytes per pixel: (30000 + 100) * 4 = 120400.
    // Adding 1 gives the green byte.
    const size_t centre = (150u * 200u + 100u) * 4u;
    EXPECT_EQ(px[centre + 1], 255);
    EXPECT_EQ(px[centre], 0);
    EXPECT_EQ(px[1], 0) << "black where nothing is drawn";
}

} // namespace

namespace {

// The caller passes the time in, so no real clock is involved; the result is how long to wait
// before the frame.
TEST(FramePacerTest, KeepsFramesAtLeastAnIntervalApartAndNeverCatchesUpInBursts) {
    FramePacer pacer(0.01);
    EXPECT_EQ(pacer.Delay(100.0), 0.0) << "the first frame goes at once";
    // Frames that are ready at once (a swap that does not wait) are held back.
    EXPECT_NEAR(pacer.Delay(100.001), 0.009, 1e-9);
    // The frame before was held until 100.010, so this one is due at 100.020.
    EXPECT_NEAR(pacer.Delay(100.010), 0.010, 1e-9);
    // A slow frame is not made up for by several quick ones.
    EXPECT_EQ(pacer.Delay(100.5), 0.0);
    // The pace restarts at 100.5, the late frame's own time, not at 100.030 where that frame was
    // due.
    EXPECT_NEAR(pacer.Delay(100.5), 0.01, 1e-9);
}

TEST_F(Host, AScreenshotThatCannotBeWrittenFailsTheRun) {
    AppHost::Options o;
    // On Linux this device can be opened, but every write to it fails as if the disk were full.
    o.screenshot = "/dev/full";
    o.frames = 1;
    AppHost host(tw.World(), o);
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    EXPECT_EQ(host.Run().exitCode, 1);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "Cannot write the image '/dev/full'"));
    EXPECT_FALSE(tw.Log().ContainsSubstring(LogLevel::Info, "Screenshot written"));
}

TEST_F(Host, ARenderedSceneWithoutACameraIsNamedInAWarningOnce) {
    ASSERT_TRUE(tw.LoadSceneText("Empty", R"({"objects": [{"name": "Nothing"}]})"));
    AppHost::Options o;
    o.screenshot = Temp("none.png").string();
    o.frames = 3;
    AppHost host(tw.World(), o);
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    host.Run();
    std::filesystem::remove(o.screenshot);
    // Three frames are drawn without a camera, yet the warning is logged once and no other warning
    // joins it.
    EXPECT_EQ(tw.Log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Warning, "No enabled camera in the scene 'Empty'"));
}

TEST_F(Host, AMinimizedWindowPausesAndDrawsNothingUntilRestored) {
    AppHost::Options o;
    o.screenshot = Temp("min.png").string();
    AppHost host(tw.World(), o);
    std::string error;
    ASSERT_TRUE(host.Start(error)) << error;
    RenderSystem& rs = RenderSystem::Get();
    ASSERT_TRUE(host.Step());
    EXPECT_EQ(rs.FramesRendered(), 1);
    host.SetMinimized(true);
    host.Step();
    host.Step();
    // Two steps while minimized leave the rendered count at 1, while the world's own count goes
    // from 1 to 3.
    EXPECT_EQ(rs.FramesRendered(), 1);
    EXPECT_EQ(tw.World().FramesRun(), 3) << "frames still run";
    host.SetMinimized(false);
    host.Step();
    EXPECT_EQ(rs.FramesRendered(), 2);
}

} // namespace
