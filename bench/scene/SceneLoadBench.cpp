// Figures of scene loading, through LoadSceneAsync and the frames that follow
// (file reading, parsing, object creation, activation), at 60 frames a second:
//   scene_load_max_frame_ms           the longest frame while a 10,000-object scene loads
//                                     (1,000 roots of 10 objects)
//   scene_load_ms_per_1k_objects      the whole load of that scene, first request to
//                                     activation, per 1,000 objects
//   scene_load_frames                 frames the load took
//   scene_load_max_frame_cpu_ms       the same frames by the main thread's CPU time: on a
//                                     busy machine the wall-clock figure also holds the
//                                     time the thread was made to wait
//   scene_load_one_root_max_frame_ms  the longest frame while 10,000 objects under a
//                                     single root load
// The bench fails when a scene does not load whole: every object there and awake,
// with the settings of the file and without a warning.
#include "bench/BenchSupport.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "tests/support/TempDir.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <time.h>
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
    static inline int woke = 0;
    static inline int labelled = 0;

protected:
    void Awake() override {
        ++woke;
        labelled += Label.empty() ? 0 : 1;
    }
};

FF_TYPE(Marker, "Bench.SceneMarker", Engine::Behaviour) {
    t.Field("Weight", &Marker::Weight).Field("Offset", &Marker::Offset).Field("Label", &Marker::Label);
}

std::string Child(int c) {
    return R"({"name": "Child)" + std::to_string(c) +
           R"(", "components": [{"type": "Bench.SceneMarker", "Offset": [1, 2, 3], "Label": "child"}]})";
}

// 1,000 roots of 10 objects (a root and 9 children), each with a marker.
std::string ThousandRoots() {
    std::string s = R"({"objects": [)";
    for (int r = 0; r < 1000; ++r) {
        s += r ? "," : "";
        s +=
            R"({"name": "Root)" + std::to_string(r) + R"(", "transform": {"Position": [)" +
            std::to_string(r % 37) +
            R"(, 0, 1]}, "components": [{"type": "Bench.SceneMarker", "Weight": 2, "Label": "root"}], "children": [)";
        for (int c = 0; c < 9; ++c) {
            s += c ? "," : "";
            s += Child(c);
        }
        s += "]}";
    }
    return s + "]}";
}

// One root holding 99 groups of 101 objects (a group and 100 children): 10,000 objects.
std::string OneRoot() {
    std::string s =
        R"({"objects": [{"name": "World", "components": [{"type": "Bench.SceneMarker", "Label": "root"}], "children": [)";
    for (int g = 0; g < 99; ++g) {
        s += g ? "," : "";
        s += R"({"name": "Group)" + std::to_string(g) +
             R"(", "components": [{"type": "Bench.SceneMarker", "Label": "group"}], "children": [)";
        for (int c = 0; c < 100; ++c) {
            s += c ? "," : "";
            s += Child(c);
        }
        s += "]}";
    }
    return s + "]}]}";
}

using Bench::ThreadCpuMs;

struct LoadFigures {
    double maxFrameMs = 0, maxFrameCpuMs = 0, totalMs = 0;
    int frames = 0;
    size_t objects = 0;
};

// Loads `name` from `dir` after an empty scene; false, said on stderr, when it
// did not load whole.
bool MeasureLoad(const fs::path& dir, const std::string& name, LoadFigures& out) {
    Engine::World::Options o;
    o.seed = 1;
    o.assetsDir = dir;
    o.logToConsole = false;
    Engine::World world(o);
    Engine::LogCapture log;
    world.LoadSceneNow("Empty");
    world.Frame(1.0f / 60.0f);
    Marker::woke = Marker::labelled = 0;
    const size_t before = world.LiveObjectCount();
    const auto start = Clock::now();
    auto op = world.LoadSceneAsync(name, Engine::LoadSceneMode::Single);
    if (!op) {
        std::fprintf(stderr, "bench_scene_load: scene %s could not be queued\n", name.c_str());
        return false;
    }
    // Frames at 60 per second, as a device shows them: the reading thread
    // works in the time between.
    const auto frameLength = std::chrono::microseconds(16667);
    while (!op->IsDone() && out.frames < 3600) {
        const auto t0 = Clock::now();
        const double cpu0 = ThreadCpuMs();
        world.Frame(1.0f / 60.0f);
        const double cpu1 = ThreadCpuMs();
        const auto t1 = Clock::now();
        out.maxFrameMs = std::max(out.maxFrameMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
        out.maxFrameCpuMs = std::max(out.maxFrameCpuMs, cpu1 - cpu0);
        ++out.frames;
        if (!op->IsDone())
            std::this_thread::sleep_until(t0 + frameLength);
    }
    out.totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    out.objects = world.LiveObjectCount() - before;
    const size_t warnings = log.Count(Engine::LogLevel::Warning) + log.Count(Engine::LogLevel::Error);
    if (op->Failed() || out.objects != 10000 || Marker::woke != 10000 || Marker::labelled != 10000 ||
        warnings) {
        std::fprintf(stderr,
                     "bench_scene_load: scene %s did not load whole (%zu objects, %d awake, %d with "
                     "settings, %zu warnings, %d frames, %s, progress %.2f)\n",
                     name.c_str(), out.objects, Marker::woke, Marker::labelled, warnings, out.frames,
                     op->Failed()   ? "failed"
                     : op->IsDone() ? "done"
                                    : "not done",
                     op->Progress());
        for (const auto& e : log.Entries())
            std::fprintf(stderr, "  %s\n", e.message.c_str());
        return false;
    }
    std::fprintf(stderr, "%s: %zu objects in %d frames, %.1f ms\n", name.c_str(), out.objects, out.frames,
                 out.totalMs);
    return true;
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Warning);
    const Testing::TempDir folder{"ff_scene_bench"};
    const fs::path dir = folder.Path();
    folder.Write("scenes/Big.json", ThousandRoots());
    folder.Write("scenes/OneRoot.json", OneRoot());
    folder.Write("scenes/Empty.json", R"({"objects": []})");

    LoadFigures roots, oneRoot;
    const bool ok = MeasureLoad(dir, "Big", roots) && MeasureLoad(dir, "OneRoot", oneRoot);
    if (!ok)
        return 1;
    std::printf("scene_load_max_frame_ms %.2f ms\n", roots.maxFrameMs);
    std::printf("scene_load_ms_per_1k_objects %.2f ms\n",
                roots.totalMs / (static_cast<double>(roots.objects) / 1000.0));
    std::printf("scene_load_frames %d frames\n", roots.frames);
    std::printf("scene_load_max_frame_cpu_ms %.2f ms\n", roots.maxFrameCpuMs);
    std::printf("scene_load_one_root_max_frame_ms %.2f ms\n", oneRoot.maxFrameMs);
    return 0;
}
