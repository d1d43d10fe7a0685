#include "engine/app/AppHost.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Screen.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Widgets.hpp"
#include "tests/support/TestWorld.hpp"

#include <fstream>

using namespace Engine;

namespace {

std::filesystem::path Temp(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("ff_app_" + std::to_string(::getpid()) + "_" + name);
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
    EXPECT_NEAR(r.simulatedSeconds, 12.0 / 60.0, 1e-6);
    EXPECT_EQ(tw.World().FramesRun(), 12);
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
    o.screenshot = shot.string();
    o.width = 200;
    o.height = 300;
    o.frames = 2;
    {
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
    const size_t centre = (150u * 200u + 100u) * 4u;
    EXPECT_EQ(px[centre + 1], 255);
    EXPECT_EQ(px[centre], 0);
    EXPECT_EQ(px[1], 0) << "black where nothing is drawn";
}

} // namespace
