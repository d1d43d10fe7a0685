/*
 * Records a short run with a Recorder and plays the file in a second world with a Player, then
 * compares what a Probe system noted in both. The Probe writes one text line per frame, so a
 * difference in length, input, pauses, screen, random draws or stored level shows up as a
 * differing line. The two worlds live in separate blocks, one after the other, and only the File
 * and the recorded lines pass between them. In both runs BeforeFrame must come directly before the
 * world's Frame.
 */
#include "app/replay/ReplaySession.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Screen.hpp"
#include "engine/storage/KeyValueStore.hpp"
#include "template/local/game/ILevelFlow.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace App::Replay;
namespace fs = std::filesystem;

// What each frame of a world ran with, as its behaviours saw it.
class Probe : public Engine::EngineSystem {
public:
    int Order() const override { return 500; }
    void OnLateFrame() override {
        // A level's result comes within a frame, from a click.
        if (Engine::Time::FrameCount() == endAt)
            Quorvane::Template::Local::Game::ILevelFlow::ReportEnd(false);
        const Engine::Vector2 mouse = Engine::Input::MousePosition();
        lines.push_back(
            std::to_string(Engine::Time::FrameCount()) + " dt " +
            std::to_string(Engine::Time::UnscaledDeltaTime()) + " mouse " + std::to_string(mouse.x) + "," +
            std::to_string(mouse.y) + (Engine::Input::GetMouseButton(0) ? " down" : "") + " touches " +
            std::to_string(Engine::Input::TouchCount()) + " key " +
            (Engine::Input::GetKey(Engine::KeyCode::Escape) ? "1" : "0") + " screen " +
            std::to_string(Engine::Screen::Width()) + "x" + std::to_string(Engine::Screen::Height()) +
            " random " + std::to_string(Engine::Random::Value()) + " paused " + std::to_string(paused) +
            " level " + std::to_string(Engine::KeyValueStore::Get().GetInt("level", -1)));
    }
    // Adds different amounts so the sum tells the calls apart: 1 after the pause, 11 once the
    // application has also resumed.
    void OnApplicationPause(bool p) override { paused += p ? 1 : 10; }
    std::vector<std::string> lines;
    int paused = 0;
    // The frame in which this probe reports a lost level. The recording run sets it, while the
    // playback leaves it at 0.
    int64_t endAt = 0;
};

// A window run: frame lengths that vary, the application sent to the
// background and back, a reseed between frames, a resize, pointer, touch
// and key input. Its recording, played in a fresh world with the same seed,
// gives every frame the same length, input, pauses, screen and random draws.
TEST(ReplaySession, AWindowRunPlaysBackFrameForFrame) {
    std::vector<std::string> recorded, played;
    File file;
    {
        Testing::TestWorld tw({}, 99);
        Engine::World& world = tw.World();
        // Set before Begin and never set in the second world, so the playback can show level 4
        // only if the recording carried the stored value over.
        Engine::KeyValueStore::Get().SetInt("level", 4);
        Recorder& recorder = world.GetOrAddSystem<Recorder>();
        File start;
        start.seed = 99;
        recorder.Begin(start, tw.DataDir() / "replays");
        Probe& probe = world.GetOrAddSystem<Probe>();
        // One frame short of the loop below, so that a frame also runs after the level has ended
        // and must stay out of the recording.
        probe.endAt = 7;
        Engine::InputSystem& input = Engine::InputSystem::Get();
        const float lengths[] = {1.0f / 60, 0.021f, 0.5f, 0.0131f, 0.0131f, 0.1f, 1.0f / 60, 0.017f};
        for (int frame = 1; frame <= 8; ++frame) {
            if (frame == 1)
                Engine::Screen::SetSize(600, 800);
            if (frame == 2)
                input.MouseDown({10.25f, 20.5f});
            if (frame == 3) {
                input.MouseMove({11, 22});
                world.NotifyApplicationPause(true);
            }
            if (frame == 4) {
                world.NotifyApplicationPause(false);
                Engine::Random::InitState(77);
                input.MouseUp({12, 23});
                input.TouchDown(3, {100, 200});
            }
            if (frame == 5) {
                Engine::Screen::SetSize(800, 600);
                input.TouchUp(3, {110, 210});
                input.KeyDown(Engine::KeyCode::Escape);
            }
            // Called once this frame's input, pauses and reseeding are done, with the very length
            // the world is then given.
            recorder.BeforeFrame(lengths[frame - 1]);
            world.Frame(lengths[frame - 1]);
        }
        recorded = probe.lines;
        // The file is already complete here, while the recorder and its world still exist.
        ASSERT_EQ(recorder.Written().size(), 1u);
        std::string error;
        ASSERT_TRUE(ReadFile(recorder.Written()[0].string(), file, error)) << error;
    }
    // The last resize left 800x600. Back at the default size, the playback has to get its screen
    // sizes from the file.
    Engine::Screen::SetSize(Engine::Screen::DefaultWidth, Engine::Screen::DefaultHeight);
    EXPECT_EQ(file.frames, 7);
    // The first seven lengths add up to 0.0167 + 0.021 + 0.5 + 0.0131 + 0.0131 + 0.1 + 0.0167 =
    // 0.6805 s, printed as 0.681. The long half-second frame counts in full.
    EXPECT_EQ(file.result, "level 0 lost, 0 coins, frame 7, 0.681 s");
    {
        Testing::TestWorld tw({}, file.seed);
        Engine::World& world = tw.World();
        Player& player = world.GetOrAddSystem<Player>();
        std::string error;
        // Must succeed before the first frame, since it hands the player the recording.
        ASSERT_TRUE(player.Prepare(file, error)) << error;
        Probe& probe = world.GetOrAddSystem<Probe>();
        while (world.FramesRun() < file.frames) {
            // Only a starting value: the player has to replace it with the recorded length, such
            // as 0.5 in frame 3, or the lines would differ.
            float dt = 1.0f / 60;
            player.BeforeFrame(dt);
            world.Frame(dt);
        }
        played = probe.lines;
        // Makes sure a hash was taken before its value is compared.
        ASSERT_TRUE(player.Hashed());
        EXPECT_EQ(player.Hash(), file.hash);
    }
    Engine::Screen::SetSize(Engine::Screen::DefaultWidth, Engine::Screen::DefaultHeight);
    // Drops the line of frame 8, which ran after the recording had ended.
    recorded.resize(7);
    EXPECT_EQ(played, recorded);
}

} // namespace
