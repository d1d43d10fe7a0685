// The freefall executable: command line, first scene, main loop.
#include "engine/core/Log.hpp"
#include "engine/core/World.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Settings {
    bool headless = false;
    int frames = -1;
    double seconds = -1;
    std::string scene = "Demo";
    uint64_t seed = 0;
    std::string dataDir;
    std::string assetsDir;
    std::string logLevel = "info";
};

int RunHeadless(Engine::World& world, const Settings& s) {
    constexpr float kFrame = 1.0f / 60.0f;
    int frames = s.frames;
    if (frames < 0 && s.seconds < 0)
        frames = 600;
    const auto start = std::chrono::steady_clock::now();
    int64_t run = 0;
    double simulated = 0;
    while (!world.QuitRequested()) {
        if (frames >= 0 && run >= frames)
            break;
        if (frames < 0 && simulated + 1e-9 >= s.seconds)
            break;
        float dt = kFrame;
        if (frames < 0)
            dt = static_cast<float>(std::min<double>(kFrame, s.seconds - simulated));
        world.Frame(dt);
        simulated += dt;
        ++run;
    }
    world.NotifyApplicationQuit();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("frames run: %lld\nsimulated seconds: %.3f\nframes per second (wall clock): %.1f\n",
                static_cast<long long>(run), simulated, wall > 0 ? static_cast<double>(run) / wall : 0.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    CLI::App app{"Freefall: steer a falling ragdoll through the sky."};
    app.add_flag("--headless", s.headless, "Run without a window");
    app.add_option("--frames", s.frames, "Number of frames to run, then exit")->check(CLI::Range(0, 1 << 30));
    app.add_option("--seconds", s.seconds, "Simulated seconds to run, then exit")->check(CLI::Range(0.0, 1.0e7));
    app.add_option("--scene", s.scene, "Scene to open first")->capture_default_str();
    app.add_option("--seed", s.seed, "Seed of the random source (0: from the clock)");
    app.add_option("--data-dir", s.dataDir, "Folder for stored preferences");
    app.add_option("--assets", s.assetsDir, "Assets folder")->check(CLI::ExistingDirectory);
    app.add_option("--log-level", s.logLevel, "debug, info, warning, error or off")->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "freefall: %s\n\n%s", e.what(), app.help().c_str());
        return 2;
    }
    Engine::LogLevel level;
    if (!Engine::Log::ParseLevel(s.logLevel, level)) {
        std::fprintf(stderr, "--log-level: unknown level '%s' (debug, info, warning, error, off)\n%s",
                     s.logLevel.c_str(), app.help().c_str());
        return 2;
    }
    Engine::Log::SetLevel(level);

    Engine::World::Options options;
    options.assetsDir = s.assetsDir;
    options.dataDir = s.dataDir;
    options.seed = s.seed;
    Engine::World world(options);
    if (!world.SceneExists(s.scene)) {
        std::fprintf(stderr, "--scene: there is no scene named '%s'\n", s.scene.c_str());
        return 2;
    }
    if (!world.LoadSceneNow(s.scene))
        return 1;
    return RunHeadless(world, s);
}
