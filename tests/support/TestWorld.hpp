#pragma once
// The shared fixture of every suite: a headless world with a manual clock,
// scenes from files or inline JSON, and a captured log.
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "tests/support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Testing {

class TestWorld {
public:
    // `assets`: empty for the build's assets folder.
    explicit TestWorld(std::filesystem::path assets = {}, uint64_t seed = 12345);
    ~TestWorld();

    Engine::World& World() { return *world; }
    Engine::LogCapture& Log() { return *log; }

    // Ends this world as a quitting application does and starts a new one on
    // the same data folder: what was stored is there again, nothing else is.
    void Restart();

    // Runs `frames` frames of `dt` seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    // Runs frames of `dt` until `seconds` have passed.
    void Advance(float seconds, float dt = 1.0f / 60.0f);

    // Loads a scene file by name, or inline JSON under a name, at once.
    bool LoadScene(const std::string& name, Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single);
    bool LoadSceneText(const std::string& name, const std::string& json,
                       Engine::LoadSceneMode mode = Engine::LoadSceneMode::Single);
    // Makes inline JSON loadable by name, through the normal (asynchronous) path.
    void DefineScene(const std::string& name, const std::string& json);

    // A root object by name, or a descendant by "Root/Child" path, in any loaded scene.
    Engine::GameObject* Find(const std::string& path) const;

    // The build's assets folder.
    static std::filesystem::path AssetsDir();
    // This world's own user data folder: fresh and empty, removed with the world.
    const std::filesystem::path& DataDir() const { return dataDir.Path(); }

private:
    // Stored preferences of a test never reach the user's own data folder.
    TempDir dataDir{"ff_data"};
    std::filesystem::path assetsDir;
    uint64_t seed = 0;
    std::unique_ptr<Engine::LogCapture> log;
    std::unique_ptr<Engine::World> world;
};

// gtest fixture with a fresh world per test.
class WorldTest : public ::testing::Test {
protected:
    TestWorld tw;
};

} // namespace Testing
