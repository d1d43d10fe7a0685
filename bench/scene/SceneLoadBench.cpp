// Figures of scene loading, through LoadSceneAsync and the frames that follow
// (file reading, parsing, object creation, activation):
//   scene_load_max_frame_ms       the longest frame while a 10,000-object scene loads
//   scene_load_ms_per_1k_objects  the whole load of that scene, per 1,000 objects
//   scene_load_frames             frames the load took
#include "engine/core/Behaviour.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A behaviour with a few settings, so that every object has fields to read
// and hooks to run when the scene activates.
class Marker : public Engine::Behaviour {
    FF_OBJECT(Marker)
public:
    float Weight = 1;
    Engine::Vector3 Offset{0, 0, 0};
    std::string Label;
    int woke = 0;

protected:
    void Awake() override { ++woke; }
};

// 1,000 roots of 10 objects (a root and 9 children), each with a marker.
std::string TenThousandObjects() {
    std::string s = R"({"objects": [)";
    for (int r = 0; r < 1000; ++r) {
        if (r)
            s += ",";
        s +=
            R"({"name": "Root)" + std::to_string(r) + R"(", "transform": {"Position": [)" +
            std::to_string(r % 37) +
            R"(, 0, 1]}, "components": [{"type": "Bench.Marker", "Weight": 2, "Label": "root"}], "children": [)";
        for (int c = 0; c < 9; ++c) {
            if (c)
                s += ",";
            s += R"({"name": "Child)" + std::to_string(c) +
                 R"(", "components": [{"type": "Bench.Marker", "Offset": [1, 2, 3], "Label": "child"}]})";
        }
        s += "]}";
    }
    return s + "]}";
}

// clang-format off
FF_TYPE(Marker, "Bench.SceneMarker", Engine::Behaviour)
    .Field("Weight", &Marker::Weight)
    .Field("Offset", &Marker::Offset)
    .Field("Label", &Marker::Label)
FF_END
// clang-format on

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    const fs::path dir = fs::temp_directory_path() / ("ff_scene_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes/Big.json") << TenThousandObjects();
    std::ofstream(dir / "scenes/Empty.json") << R"({"objects": []})";

    double maxFrameMs = 0, totalMs = 0;
    int frames = 0;
    size_t objects = 0;
    {
        Engine::World::Options o;
        o.seed = 1;
        o.assetsDir = dir;
        o.logToConsole = false;
        Engine::World world(o);
        world.LoadSceneNow("Empty");
        world.Frame(1.0f / 60.0f);
        const size_t before = world.LiveObjectCount();
        const auto start = Clock::now();
        auto op = world.LoadSceneAsync("Big", Engine::LoadSceneMode::Single);
        if (!op) {
            std::fprintf(stderr, "bench_scene_load: the scene could not be queued\n");
            return 1;
        }
        // Frames at 60 per second, as a device shows them: the reading thread
        // works in the time between.
        const auto frameLength = std::chrono::microseconds(16667);
        while (!op->IsDone() && frames < 3600) {
            const auto t0 = Clock::now();
            world.Frame(1.0f / 60.0f);
            const auto t1 = Clock::now();
            maxFrameMs = std::max(maxFrameMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
            ++frames;
            if (!op->IsDone())
                std::this_thread::sleep_until(t0 + frameLength);
        }
        totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        objects = world.LiveObjectCount() - before;
        if (op->Failed() || objects < 10000) {
            std::fprintf(
                stderr,
                "bench_scene_load: the scene did not load (%zu objects, %d frames, %s, progress %.2f)\n",
                objects, frames,
                op->Failed()   ? "failed"
                : op->IsDone() ? "done"
                               : "not done",
                op->Progress());
            return 1;
        }
    }
    fs::remove_all(dir);
    std::fprintf(stderr, "%zu objects in %d frames, %.1f ms\n", objects, frames, totalMs);
    std::printf("scene_load_max_frame_ms %.2f ms\n", maxFrameMs);
    std::printf("scene_load_ms_per_1k_objects %.2f ms\n", totalMs / (static_cast<double>(objects) / 1000.0));
    std::printf("scene_load_frames %d frames\n", frames);
    return 0;
}
