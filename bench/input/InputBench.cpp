// Figures of input:
//   touch_frame_scaling_ratio  time per touch of a frame with 40,000 touches (each
//                              pressed and moved) against one with 400; 1 when the
//                              lookup of a touch by finger does not grow with the count
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/input/Input.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Seconds per touch of one frame in which `n` fingers go down and move.
double PerTouch(Engine::World& world, int n) {
    double best = 1e30;
    for (int rep = 0; rep < 3; ++rep) {
        Engine::InputSystem& in = world.GetOrAddSystem<Engine::InputSystem>();
        for (int i = 0; i < n; ++i)
            in.TouchDown(i, {static_cast<float>(i % 500), 1});
        for (int i = 0; i < n; ++i)
            in.TouchMove(i, {static_cast<float>(i % 500), 2});
        const auto t0 = Clock::now();
        world.Frame(1.0f / 60.0f);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        for (int i = 0; i < n; ++i)
            in.TouchUp(i, {0, 0});
        world.Frame(1.0f / 60.0f);
        world.Frame(1.0f / 60.0f);
    }
    return best / n;
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::World::Options options;
    Engine::World world(options);
    const double small = PerTouch(world, 400);
    const double large = PerTouch(world, 40000);
    std::printf("touch_frame_scaling_ratio %.2f ratio\n", large / small);
    return 0;
}
