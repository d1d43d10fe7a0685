#pragma once
#include "engine/app/Host.hpp"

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
class AppHost : public Host {
public:
    using Options = HostOptions;
    using Result = RunResult;
    enum class Backend { Window, Offscreen, Headless };

    AppHost(World& world, Options options);
    ~AppHost();
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    // Picks and opens the backend; false with `error` set when it cannot
    // (no GL for a screenshot, an unreadable input script).
    bool Start(std::string& error) override;
    // One frame: platform events, then World::Frame(dt). False once the run
    // should end (quit asked, window closed, frame or time limit reached).
    bool Step();
    // Steps until the end (or until `afterFrame` returns false), writes the
    // screenshot if asked, tells the world it quits. A run that nothing ends
    // (no limit, no input script, no `afterFrame`) is given a length: a
    // headless one would run for ever, and a screenshot shows the scene once
    // it settled.
    Result Run(AfterFrame afterFrame = {}) override;

    Backend GetBackend() const { return backend; }
    int64_t FramesRun() const { return framesRun; }
    double SimulatedSeconds() const { return simulated; }
    GraphicsContext* Context() const { return context.get(); }
    bool SaveScreenshot(const std::string& file) override;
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
