#pragma once
// Hand-wired services for the suites and benchmarks of the template's
// services: a world on a private data folder, and a few services run alone,
// without a context (components on one kept-alive object, injected through
// their registered injection points and started in the order they were
// added).
#include "tests/support/TempDir.hpp"

#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Testing {

class ServiceRig {
public:
    explicit ServiceRig(const std::string& name = "Services") {
        root = Engine::GameObject::Create(name);
        // Inactive until started, as the container keeps its singletons.
        root->SetActive(false);
        Engine::DontDestroyOnLoad(root);
    }

    template <class T> T* Add() {
        T* c = root->AddComponent<T>();
        services.push_back(c);
        return c;
    }

    // Fills every injection point whose type one of the services has.
    void Wire() {
        for (Engine::Component* c : services)
            for (const Engine::TypeInfo* level = &c->GetType(); level; level = level->BaseClass())
                for (const Engine::InjectPoint& p : level->OwnInjectPoints()) {
                    if (p.kind != Engine::InjectKind::Single)
                        continue;
                    const Engine::TypeInfo& wanted = *p.valueType();
                    for (Engine::Component* s : services)
                        if (s != c && s->Is(wanted)) {
                            p.setSingle(c->As(*level), s->As(wanted));
                            break;
                        }
                }
    }

    // Wires, post-resolves in order of addition, then activates.
    void Start() {
        Wire();
        for (Engine::Component* c : services)
            if (auto* pr = c->As<Quorvane::Template::Kestrin::Core::IPostResolved>())
                pr->PostResolved();
        root->SetActive(true);
    }

    Engine::GameObject* Root() const { return root; }

private:
    Engine::GameObject* root;
    std::vector<Engine::Component*> services;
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

} // namespace Testing
