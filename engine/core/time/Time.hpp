#pragma once
#include <cstdint>

namespace Engine {

// Time of the current world. Game time is scaled by the time scale (0 stops
// it, and with it physics steps and game-time waits); unscaled time is not.
class Time {
public:
    // Scaled seconds of this frame (the fixed step inside physics steps).
    static float DeltaTime();
    static float UnscaledDeltaTime();
    // Scaled seconds since start.
    static double GameTime();
    // Unscaled seconds since start.
    static double UnscaledTime();
    static double RealtimeSinceStartup() { return UnscaledTime(); }
    static float TimeScale();
    static void SetTimeScale(float s);
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float s);
    // Longest frame the game is told about; longer frames are clamped.
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float s);
    static int64_t FrameCount();
    static bool InFixedStep();
};

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double gameTime = 0;
    double unscaledTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double fixedAccumulator = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

} // namespace Engine
