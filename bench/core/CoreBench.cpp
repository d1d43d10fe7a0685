// Figures of the engine core:
//   frame_dispatch_ratio  per-frame dispatch of 10,000 behaviours against a plain
//                         loop making the same virtual calls
//   clone_50_per_s        clones per second of a 50-object template
#include "bench/BenchSupport.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int64_t sink = 0;

// The baseline makes the same virtual call on the same objects in a plain
// loop, so only the engine's dispatch differs.
class Ticker : public Engine::Behaviour {
    FF_OBJECT(Ticker)
public:
    int value = 0;
    void Update() override {
        ++value;
        sink += value;
    }
};

// A plain virtual loop through the base class, as the engine calls: the
// hook is protected, so a derived class names it; a constant member pointer
// to a virtual function is an ordinary virtual call.
struct PlainCaller : Engine::Behaviour {
    static constexpr void (Engine::Behaviour::*update)() = &PlainCaller::Update;
};

__attribute__((noinline)) void CallAll(const std::vector<Engine::Behaviour*>& v) {
    for (Engine::Behaviour* b : v)
        (b->*PlainCaller::update)();
}

FF_TYPE(Ticker, "Bench.Ticker", Engine::Behaviour) {}

using Bench::BestSeconds;

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::World::Options o;
    o.seed = 1;
    Engine::World world(o);
    Engine::Time::SetFixedDeltaTime(1000.0f);
    constexpr int kCount = 10000;
    constexpr int kFrames = 50;
    std::vector<Engine::Behaviour*> plain;
    for (int i = 0; i < kCount; ++i)
        plain.push_back(Engine::GameObject::Create("T")->AddComponent<Ticker>());
    world.Frame(0.001f); // first frame: Start hooks

    // Interleaved rounds, best of each: a busy machine slows both alike.
    double engineTime = 1e30, plainTime = 1e30;
    for (int round = 0; round < 41; ++round) {
        engineTime = std::min(engineTime, BestSeconds(1, [&] {
                                  for (int f = 0; f < kFrames; ++f)
                                      world.Frame(0.001f);
                              }));
        plainTime = std::min(plainTime, BestSeconds(1, [&] {
                                 for (int f = 0; f < kFrames; ++f)
                                     CallAll(plain);
                             }));
    }
    std::printf("frame_dispatch_ratio %.3f ratio\n", engineTime / plainTime);

    // A 50-object template: a root with 7 branches of 7 leaves.
    Engine::GameObject* tmpl = world.CreateTemplateObject("Tree", false);
    for (int b = 0; b < 7; ++b) {
        Engine::GameObject* branch = Engine::GameObject::Create("Branch", tmpl->GetTransform());
        branch->AddComponent<Ticker>();
        for (int l = 0; l < 6; ++l)
            Engine::GameObject::Create("Leaf", branch->GetTransform())->AddComponent<Ticker>();
    }
    constexpr int kClones = 200;
    const double cloneTime = BestSeconds(3, [&] {
        std::vector<Engine::GameObject*> clones;
        for (int i = 0; i < kClones; ++i)
            clones.push_back(Engine::Instantiate(tmpl));
        for (auto* c : clones)
            Engine::DestroyImmediate(c);
    });
    std::printf("clone_50_per_s %.0f clones/s\n", kClones / cloneTime);
    return sink == 42 ? 1 : 0;
}
