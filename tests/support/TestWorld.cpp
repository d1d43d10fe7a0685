/*
 * Gives a test an engine world that can be torn down and rebuilt over the same data folder, so
 * stored data carries across a restart. The assets folder and seed are kept for that rebuild,
 * while stepping, scene loading and lookup go straight to the current world.
 */
#include "tests/support/TestWorld.hpp"

#include <cstdlib>
#include <unistd.h>

namespace Testing {

std::filesystem::path TestWorld::AssetsDir() {
    if (const char* env = std::getenv("FF_ASSETS"); env && *env)
        return env;
    return FF_TEST_ASSETS;
}

TestWorld::TestWorld(std::filesystem::path assets, uint64_t seed)
    : log(std::make_unique<Engine::LogCapture>()) {
    assetsDir = assets.empty() ? AssetsDir() : assets;
    this->seed = seed;
    Engine::World::Options o;
    o.assetsDir = assetsDir;
    o.seed = seed;
    o.dataDir = dataDir.Path();
    world = std::make_unique<Engine::World>(o);
}

void TestWorld::Restart() {
    // Quit is announced while the world still exists, and the old world is gone before the new one
    // opens the same folder.
    world->NotifyApplicationQuit();
    world.reset();
    Engine::World::Options o;
    o.assetsDir = assetsDir;
    o.seed = seed;
    o.dataDir = dataDir.Path();
    world = std::make_unique<Engine::World>(o);
}

TestWorld::~TestWorld() {
    // The world goes first, so the log capture is still there during its teardown.
    world.reset();
    log.reset();
}

void TestWorld::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        world->Frame(dt);
}

void TestWorld::Advance(float seconds, float dt) {
    world->Advance(seconds, dt);
}

bool TestWorld::LoadScene(const std::string& name, Engine::LoadSceneMode mode) {
    return world->LoadSceneNow(name, mode);
}

bool TestWorld::LoadSceneText(const std::string& name, const std::string& json, Engine::LoadSceneMode mode) {
    return world->LoadSceneFromText(name, json, mode);
}

void TestWorld::DefineScene(const std::string& name, const std::string& json) {
    world->DefineScene(name, json);
}

Engine::GameObject* TestWorld::Find(const std::string& path) const {
    return world->FindByPath(path);
}

} // namespace Testing
