// Figures of the sound stack:
//   sound_frame_us    the sound manager's per-frame pass with 200 live playbacks
//                     (bounded by its 20 visits a frame; the same pass with 20
//                     live playbacks goes to stderr as the baseline)
//   mixer_realtime_x  seconds of 32-voice 48 kHz stereo audio mixed per second of CPU
#include "bench/BenchSupport.hpp"
#include "template/common/pool/PoolManager.hpp"
#include "template/global/database/DatabaseManager.hpp"
#include "template/global/sound/ChannelManager.hpp"
#include "template/global/sound/SoundManager.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/MixerEngine.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace Sound = Quorvane::Template::Global::Sound;

// CPU seconds of this thread: the figure is about work done, not about how
// busy the machine is with other things.
double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <class F> double BestCpuSeconds(int reps, F&& f) {
    double best = 1e30;
    for (int i = 0; i < reps; ++i) {
        const double t0 = CpuNow();
        f();
        best = std::min(best, CpuNow() - t0);
    }
    return best;
}

using Bench::BestSeconds;

// The manager wired by hand to the real pool, database and channels, playing
// `live` looping playbacks that each follow a moving target.
double ManagerPassMicroseconds(int live) {
    Engine::World::Options o;
    o.seed = 1;
    o.logToConsole = false;
    Engine::World world(o);
    world.GetOrAddSystem<Engine::AudioSystem>().UseMeasuringDevice();
    auto* pool = Engine::GameObject::Create("PoolManager")
                     ->AddComponent<Quorvane::Template::Common::Pool::PoolManager>();
    pool->PostResolved();
    // Every source the sounds use gets its pool up front, as the shipped pre-fill list does.
    for (const char* source : {"MusicSource", "EffectSource", "CoinSource", "UISource"})
        pool->InitPoolingPrefab(Engine::AssetDatabase::LoadTemplate(source), live);
    auto* database = Engine::GameObject::Create("DatabaseManager")
                         ->AddComponent<Quorvane::Template::Global::Database::DatabaseManager>();
    database->soundDatabase =
        Engine::AssetDatabase::Load<Quorvane::Template::Global::Database::BaseDatabase>("SoundDatabase");
    database->PostResolved();
    auto* channels = Engine::GameObject::Create("ChannelManager")->AddComponent<Sound::ChannelManager>();
    channels->defaultQuantityLimit = 1000;
    auto* manager = Engine::GameObject::Create("SoundManager")->AddComponent<Sound::SoundManager>();
    manager->Mixer = Engine::AssetDatabase::Load<Engine::AudioMixer>("MainMixer");
    manager->poolManager = pool;
    manager->databaseManager = database;
    manager->channelManager = channels;
    channels->soundManager = manager;
    manager->PostResolved();
    if (!database->soundDatabase || !manager->Mixer) {
        std::fprintf(stderr, "bench_sound: the sound data could not be loaded (FF_ASSETS?)\n");
        return -1;
    }
    std::vector<Engine::Transform*> targets;
    for (int i = 0; i < live; ++i) {
        targets.push_back(Engine::GameObject::Create("Target")->GetTransform());
        if (manager->Play("BackgroundMusic", targets.back(), 0) < 0) {
            std::fprintf(stderr, "bench_sound: playback %d did not start\n", i);
            return -1;
        }
    }
    world.Frame(1.0f / 60);
    constexpr int Passes = 20000;
    const double seconds = BestSeconds(5, [&] {
        for (int i = 0; i < Passes; ++i) {
            targets[size_t(i) % targets.size()]->SetPosition(Engine::Vector3(float(i), 0, 0));
            manager->Update();
        }
    });
    return seconds / Passes * 1e6;
}

double MixerRealtime() {
    Engine::MixerEngine engine;
    // A two-second stereo clip of a few partials, so that nothing is silent or constant.
    Engine::AudioClipData clip;
    clip.channels = 2;
    clip.frequency = 44100; // resampled to 48 kHz like most shipped sounds would be
    clip.frames = 2 * 44100;
    clip.samples.resize(size_t(clip.frames) * 2);
    for (int64_t i = 0; i < clip.frames; ++i) {
        const float t = float(i) / 44100.0f;
        clip.samples[size_t(i) * 2] =
            0.2f * std::sin(2 * 3.14159265f * 220 * t) + 0.1f * std::sin(2 * 3.14159265f * 660 * t);
        clip.samples[size_t(i) * 2 + 1] = 0.2f * std::sin(2 * 3.14159265f * 330 * t);
    }
    // The shipped tree: Master with Music, Sound and UI, low-passed like the pause snapshot.
    for (int g = 0; g < 4; ++g) {
        Engine::MixerEngine::Command c;
        c.type = Engine::MixerEngine::Command::Type::Group;
        c.index = uint16_t(g);
        c.parent = int8_t(g == 0 ? -1 : 0);
        c.gainL = 0.5f;
        c.lowpassCoef = g == 2 ? 0.11f : 1.0f;
        engine.Send(c);
    }
    for (int v = 0; v < 32; ++v) {
        Engine::MixerEngine::Command c;
        c.type = Engine::MixerEngine::Command::Type::Start;
        c.index = uint16_t(v);
        c.generation = 1;
        c.clip = &clip;
        c.position = v * 997.0;
        c.gainL = 0.1f;
        c.gainR = 0.08f;
        c.rate = 44100.0f / 48000.0f * (1.0f + 0.01f * float(v % 5));
        c.group = uint8_t(1 + v % 3);
        c.loop = true;
        engine.Send(c);
    }
    std::vector<float> out(1024 * 2);
    constexpr int Seconds = 10;
    const double cpu = BestCpuSeconds(5, [&] {
        for (int i = 0; i < Seconds * 48000 / 1024; ++i)
            engine.Render(out.data(), 1024);
    });
    const double audioSeconds = double(Seconds * 48000 / 1024 * 1024) / 48000.0;
    return audioSeconds / cpu;
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    const double few = ManagerPassMicroseconds(20);
    const double many = ManagerPassMicroseconds(200);
    if (few < 0 || many < 0)
        return 1;
    std::fprintf(stderr, "sound manager pass: %.2f us with 20 live playbacks, %.2f us with 200\n", few, many);
    const double realtime = MixerRealtime();
    std::printf("sound_frame_us %.2f us\n", many);
    std::printf("mixer_realtime_x %.0f x\n", realtime);
    return 0;
}
