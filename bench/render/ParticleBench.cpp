// Figures of the engine's particle emitter, headless (no graphics):
//   particle_frame_allocs  heap allocations of the main thread per frame while
//                          16 emitters burst and stream (coin bursts, a hit's
//                          puff, confetti), after a second of warm-up
//   particle_frame_us      engine time of one of those frames (median)
//   particle_alive         particles in flight per frame (mean), what the time covers
// Every allocation of the main thread counts (bench/AllocCount.hpp).
#include "bench/AllocCount.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"
#include "engine/render/ParticleSystem.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::World::Options o;
    o.seed = 7;
    o.logToConsole = false;
    Engine::World world(o);
    std::vector<Engine::ParticleSystem*> bursts, streams;
    for (int i = 0; i < 16; ++i) {
        Engine::GameObject* go = Engine::GameObject::Create("Effect" + std::to_string(i));
        go->GetTransform()->SetPosition({static_cast<float>(i % 4), static_cast<float>(i / 4), 0});
        auto* p = go->AddComponent<Engine::ParticleSystem>();
        p->Seed = i + 1;
        p->MaxParticles = 96;
        p->Gravity = {0, -6, 0};
        p->Drag = 0.5f;
        p->EndSizeScale = 0.3f;
        if (i % 4 == 3) {
            // Confetti: a stream of palette colours.
            p->EmissionRate = 120;
            p->BurstCount = 0;
            p->Lifetime = {0.5f, 0.8f};
            p->Palette = {Engine::Color(1, 0.3f, 0.4f), Engine::Color(0.3f, 0.8f, 1),
                          Engine::Color(1, 0.85f, 0.2f)};
            p->AngularSpeed = {-360, 360};
            streams.push_back(p);
        } else {
            p->BurstCount = 24;
            p->Lifetime = {0.3f, 0.6f};
            bursts.push_back(p);
        }
    }
    constexpr float kDt = 1.0f / 60.0f;
    constexpr int kWarmUp = 60;
    constexpr int kFrames = 1200;
    std::vector<long> perFrame(kFrames);
    std::vector<double> micros(kFrames);
    double alive = 0;
    auto frame = [&](int i) {
        // A burst somewhere every few frames, as coins are taken in a row.
        if (i % 5 == 0)
            bursts[static_cast<size_t>(i / 5) % bursts.size()]->Play();
        if (i % 600 == 0)
            for (auto* s : streams)
                s->Play();
        world.Frame(kDt);
    };
    for (int i = 0; i < kWarmUp; ++i)
        frame(i);
    for (int i = 0; i < kFrames; ++i) {
        const long before = AllocCount::Total();
        const auto t0 = std::chrono::steady_clock::now();
        {
            AllocCount::Counting counting;
            frame(kWarmUp + i);
        }
        micros[static_cast<size_t>(i)] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        perFrame[static_cast<size_t>(i)] = AllocCount::Total() - before;
        for (auto* p : bursts)
            alive += p->ParticleCount();
        for (auto* p : streams)
            alive += p->ParticleCount();
    }
    long total = 0;
    for (long n : perFrame)
        total += n;
    std::sort(micros.begin(), micros.end());
    std::printf("particle_frame_allocs %.2f count\n", static_cast<double>(total) / kFrames);
    std::printf("particle_frame_us %.1f us\n", micros[micros.size() / 2]);
    std::printf("particle_alive %.0f count\n", alive / kFrames);
    return 0;
}
