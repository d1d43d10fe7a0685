#pragma once
// A recorded level: what the game started from (seed, screen, network, the ad
// network's settings, every stored value), what happened frame by frame
// (input events, frame lengths, pauses, reseeds, screen changes) up to the
// frame the level ended in, and what it ended with (the result line and a
// hash of the end state). Playing the frames again on the same start must end
// with the same hash.
//
// The file is text, one item a line:
//   freefall-replay 1            (the replay version, see Version)
//   seed 7
//   size 540x960                 (the window or offscreen size the run was given)
//   network online               (or offline)
//   ads 1 1 1 10                 (fill rate, mean latency, seed, video seconds)
//   store 2                      (then that many entries, sorted by key)
//   int "level" 3
//   string "Language" "English"  (strings quoted: \\ \" \n \r \t \xHH)
//   result "level 4 won, 3 coins, frame 2311, 38.517 s"
//   frames 2311                  (the frame the level ended in)
//   hash 9f1c2d3e4a5b6c7d
//   steps 1234                   (then that many, frames in order, 1 = the first)
//   1 screen 540 960 0
//   96 mouse_down 270 130 0      (x y button; pixels from the lower left corner)
//   97 mouse_move 280 131
//   98 mouse_up 280 131 0
//   120 touch_down 0 100 200     (finger, x, y; also touch_move, touch_up, touch_cancel)
//   130 key_down 27              (key code; also key_up)
//   140 pause 1                  (the application went to the background; 0: came back)
//   150 seed 8                   (the random source was reseeded before the frame)
//   151 dt 0.0171               (this frame's length and the next ones', until another; 1/60 at first)
#include "engine/input/Input.hpp"
#include "engine/storage/KeyValueStore.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace App::Replay {

// Bumped when the format changes, or when the game changes in a way that
// makes older recordings meaningless (they are refused by name, not replayed
// into a false mismatch). A change to the levels that alters outcomes does not
// need it: the recordings in tests/replays then fail and are recorded again.
constexpr int Version = 1;

struct Step {
    enum class Kind { Input, FrameTime, Pause, Seed, Screen };
    int64_t frame = 1;
    Kind kind = Kind::Input;
    Engine::InputEvent input;
    float dt = 0;        // FrameTime
    bool paused = false; // Pause
    uint64_t seed = 0;   // Seed
    int width = 0;       // Screen
    int height = 0;      // Screen
    float dpi = 0;       // Screen
};

struct File {
    int version = Version;
    uint64_t seed = 0;
    int width = 540, height = 960;
    bool online = true;
    double adsFill = 1, adsLatency = 1, adsVideoSeconds = 10;
    uint64_t adsSeed = 1;
    Engine::KeyValueStore::Entries store;
    std::string result;
    int64_t frames = 0;
    uint64_t hash = 0;
    std::vector<Step> steps;
};

constexpr float DefaultFrameTime = 1.0f / 60.0f;
// Limits of the reader: a long level at 60 frames a second is some 3000 frames.
constexpr int64_t MaxFrames = 10'000'000;
constexpr size_t MaxSteps = 5'000'000;
constexpr size_t MaxStoreEntries = 100'000;
constexpr size_t MaxBytes = size_t(64) << 20;

std::string Write(const File& file);
// Reads `text`; false with `error` naming `label` and the line when it is not
// a replay, is damaged, or comes from another replay version (said by name).
bool Read(const std::string& text, const std::string& label, File& out, std::string& error);
bool ReadFile(const std::string& path, File& out, std::string& error);

} // namespace App::Replay
