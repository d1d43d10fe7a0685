/*
 * Gives static access to the current world's TimeState. Without a world the getters return the
 * defaults of a fresh TimeState and the setters do nothing, so callers need no check of their own.
 */
#include "engine/core/time/Time.hpp"
#include "engine/core/world/World.hpp"

#include <cmath>

namespace Engine {

namespace {
TimeState* TS() {
    World* w = World::Current();
    return w ? &w->GetTimeState() : nullptr;
}
} // namespace

float Time::DeltaTime() {
    return TS() ? TS()->deltaTime : 0.0f;
}
float Time::UnscaledDeltaTime() {
    return TS() ? TS()->unscaledDeltaTime : 0.0f;
}
double Time::GameTime() {
    return TS() ? TS()->gameTime : 0.0;
}
double Time::UnscaledTime() {
    return TS() ? TS()->unscaledTime : 0.0;
}
float Time::TimeScale() {
    return TS() ? TS()->timeScale : 1.0f;
}
void Time::SetTimeScale(float s) {
    // Negative scales become 0, which stops game time rather than running it backwards.
    if (TS())
        TS()->timeScale = s < 0 ? 0 : s;
}
float Time::FixedDeltaTime() {
    return TS() ? TS()->fixedDeltaTime : 0.02f;
}
void Time::SetFixedDeltaTime(float s) {
    // Zero and negative steps are ignored and the previous value stays.
    if (TS() && s > 0)
        TS()->fixedDeltaTime = s;
}
float Time::MaximumDeltaTime() {
    return TS() ? TS()->maximumDeltaTime : 1.0f / 3.0f;
}
void Time::SetMaximumDeltaTime(float s) {
    if (TS() && s > 0)
        TS()->maximumDeltaTime = s;
}
int64_t Time::FrameCount() {
    return TS() ? TS()->frameCount : 0;
}
bool Time::InFixedStep() {
    return TS() && TS()->inFixedStep;
}

} // namespace Engine
