#pragma once
// One way for an application to run its frames, whatever runs it: a desktop
// process loops over them (AppHost), a browser page is given one per
// animation callback (BrowserHost). The application gives either the same
// options and the same hook after each frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

class World;

struct HostOptions {
    bool headless = false; // no window even when a display is there
    int width = 540;       // window or offscreen size in pixels
    int height = 960;
    std::string screenshot;  // a PNG of the last frame (renders offscreen)
    int64_t frames = -1;     // stop after this many frames (-1: no limit)
    double seconds = -1;     // stop after this much unscaled time (-1: no limit)
    std::string inputScript; // replayed input (see InputSystem::LoadScript)
    bool vsync = true;
    std::string title = "Freefall";
    // False: the window's pointer, touch and key events are dropped (a
    // replay plays its recorded input instead).
    bool platformInput = true;
    // Called before each frame with the length it will run for, which it may
    // change (a replay sets the recorded one); the frame's number is FramesRun() + 1.
    std::function<void(float& dt)> beforeFrame;
};

struct RunResult {
    int exitCode = 0;
    int64_t frames = 0;
    double simulatedSeconds = 0;
    double wallSeconds = 0;
};

class Host {
public:
    // Called after each frame; false once its caller needs no more frames.
    using AfterFrame = std::function<bool()>;

    virtual ~Host() = default;
    // Opens what the frames are shown on; false with `error` set when it cannot.
    virtual bool Start(std::string& error) = 0;
    // Runs the frames until the run ends, then tells the world it quits. A
    // process's run also ends when `afterFrame` returns false; a page has no
    // end, so it goes on showing frames without the hook, and its host's Run
    // never returns (the page's callbacks run the frames from then on).
    virtual RunResult Run(AfterFrame afterFrame = {}) = 0;
    // Writes the current frame to a PNG file; false when it cannot.
    virtual bool SaveScreenshot(const std::string& file) = 0;
};

// The host of the platform this is built for.
std::unique_ptr<Host> MakeHost(World& world, HostOptions options);

} // namespace Engine
