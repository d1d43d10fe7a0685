#pragma once
// Hand-wired global services for the suites of the template's services: a
// world on a private data folder, and the services of a ServiceRig.
#include "template/kestrin/core/ServiceRig.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace ServiceTests {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ff-services-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

inline std::filesystem::path AssetsDir() {
    if (const char* env = std::getenv("FF_ASSETS"); env && *env)
        return env;
    return "assets";
}

// A headless world whose key-value store lives in `dataDir`.
class DataWorld {
public:
    explicit DataWorld(const std::filesystem::path& dataDir,
                       const std::filesystem::path& assetsDir = AssetsDir()) {
        Engine::World::Options o;
        o.assetsDir = assetsDir;
        o.dataDir = dataDir;
        o.seed = 7;
        world = std::make_unique<Engine::World>(o);
    }
    Engine::World& World() { return *world; }
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i)
            world->Frame(dt);
    }
    void Reset() { world.reset(); }

private:
    std::unique_ptr<Engine::World> world;
};

// Services on one kept-alive object, wired by hand.
using ServiceRig = Quorvane::Template::Kestrin::Core::ServiceRig;

} // namespace ServiceTests
