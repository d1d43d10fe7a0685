#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

union SDL_Event;

namespace Engine {

class World;
class InputSystem;
class GraphicsContext;

// Paces frames to at most one per interval. A window's vsync is not always
// honoured (drivers, compositors, a minimised window), and an unthrottled loop
// would use every core it can get.
class FramePacer {
public:
    explicit FramePacer(double interval = 1.0 / 60.0) : interval(interval) {}
    // Seconds to wait before the frame that is ready at `now` (a clock in seconds).
    double Delay(double now);

private:
    double interval;
    double next = 0;
    bool started = false;
};

// Runs a world's frames on a backend: an SDL window (real time, vsync), an
// offscreen GL target (for screenshots; manual clock), or no graphics at all
// (headless; manual clock). The frame itself is World::Frame, one call per
// Step, so an outer loop or a browser's animation callback can drive it.
class AppHost {
public:
    struct Options {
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
    enum class Backend { Window, Offscreen, Headless };

    struct Result {
        int exitCode = 0;
        int64_t frames = 0;
        double simulatedSeconds = 0;
        double wallSeconds = 0;
    };

    AppHost(World& world, Options options);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // Picks and opens the backend; false with `error` set when it cannot
    // (no GL for a screenshot, an unreadable input script).
    bool Start(std::string& error);
    // One frame: platform events, then World::Frame(dt). False once the run
    // should end (quit asked, window closed, frame or time limit reached).
    bool Step();
    // Steps until the end, writes the screenshot if asked, tells the world it quits.
    Result Run();

    Backend GetBackend() const { return backend; }
    int64_t FramesRun() const { return framesRun; }
    double SimulatedSeconds() const { return simulated; }
    GraphicsContext* Context() const { return context.get(); }
    bool SaveScreenshot(const std::string& file);
    // What the platform reports: a minimised window pauses the application
    // and draws nothing until it is restored.
    void SetMinimized(bool minimized);

    // Parses "540x960"; false when malformed or out of 16..8192.
    static bool ParseSize(const std::string& text, int& width, int& height);

private:
    void PumpEvents();
    void OnWindowEvent(uint8_t event);
    void OnMouseEvent(const SDL_Event& e, InputSystem& input);
    void OnFingerEvent(const SDL_Event& e, InputSystem& input);
    void UpdateScreenSize();
    bool LimitReached() const;

    World& world;
    Options options;
    Backend backend = Backend::Headless;
    std::unique_ptr<GraphicsContext> context;
    int64_t framesRun = 0;
    double simulated = 0;
    bool closed = false;
    bool started = false;
    bool paused = false;
    bool warnedNoCamera = false;
    FramePacer pacer;
    double lastTime = 0;
    std::map<int64_t, int> fingers; // platform finger id -> small id, while down
};

} // namespace Engine
