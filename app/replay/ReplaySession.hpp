#pragma once
// Recording and playing back levels of the game scene (see ReplayFile.hpp for
// what a recording holds). A recording starts with the world, before the
// first scene loads; each level the game plays is written when it ends, as
// a file that holds everything from the start of the run up to that frame, so
// it plays back on its own. Playing back gives the world the recorded start
// and feeds it the recorded steps before each frame, instead of the
// platform's input.
#include "app/replay/ReplayFile.hpp"

#include "engine/core/world/World.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace App::Replay {

// The end state as one number: the frame, every stored value, the level and
// its coins, and the position of every active object of every loaded scene
// but those of the screens (widgets on a canvas).
uint64_t StateHash();
// "level 4 won, 3 coins, frame 2311, 38.517 s"
std::string ResultLine(bool won);

// Records the run of its world. Lives as a system of that world, so it hears
// of pauses and sees each frame end.
class Recorder : public Engine::EngineSystem {
public:
    // How many recordings the folder keeps; older ones are removed.
    static constexpr size_t Kept = 20;

    ~Recorder() override;
    // Notes the start (`start` holds the run's settings; the stored values are
    // read here) and begins listening; recordings go to `folder`.
    void Begin(const File& start, const std::filesystem::path& folder);
    // The host's hook before each frame: the frame's length and what happened since the last one.
    void BeforeFrame(float dt);
    const std::vector<std::filesystem::path>& Written() const { return written; }

    int Order() const override { return 1000; }
    void OnApplicationPause(bool paused) override;
    void OnFrameEnd() override;

private:
    void Add(Step s);
    void Write();
    void Prune();

    File file;
    std::filesystem::path folder;
    std::vector<Step> pending; // seen since the last frame, for the next one
    float lastDt = DefaultFrameTime;
    int lastWidth = -1, lastHeight = -1;
    float lastDpi = -1;
    bool ended = false, won = false;
    int levels = 0;
    std::vector<std::filesystem::path> written;
};

// Plays a recording back in its world. The world must have been made with the
// recording's seed; Prepare gives it the rest of the start before the scene loads.
class Player : public Engine::EngineSystem {
public:
    ~Player() override;
    // The stored values and listeners; false with `error` when the values cannot be set.
    bool Prepare(const File& recording, std::string& error);
    // The host's hook before each frame: the recorded length and steps of that frame.
    void BeforeFrame(float& dt);

    int Order() const override { return 1000; }
    void OnFrameEnd() override;

    // After the last frame: the result line, and the hash at the recorded last frame.
    bool Ended() const { return ended; }
    const std::string& Result() const { return result; }
    bool Hashed() const { return hashed; }
    uint64_t Hash() const { return hash; }

private:
    File file;
    size_t next = 0;
    float dt = DefaultFrameTime;
    bool ended = false, hashed = false;
    std::string result;
    uint64_t hash = 0;
};

// Starts recording the levels of the game scene into the data folder's
// "replays" folder, before the scene loads. The run's settings are the ad
// network's defaults and the device's network as they are now; a network the
// device had to be asked about stays as it was for the whole run.
Recorder& StartRecording(Engine::World& world, uint64_t seed, int width, int height);

// Plays `path` back: headless (or in a window when `window`), then prints
// the result line and the hash and says whether they match the recording.
// 0 when they do, 1 on a mismatch, 2 when the file cannot be played.
int PlayFile(const std::string& path, bool window, const std::filesystem::path& assetsDir);

} // namespace App::Replay
