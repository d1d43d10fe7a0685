// Figures of the pool service:
//   pool_speedup  Instantiate + destroy of a 10-object template, over
//                 GetFromPool + ReturnToPool of the same template, timed in
//                 alternating rounds with components that take part in the frame
//   pool_roundtrip_growth  time of a pool take and return with 100,000 objects
//                 parked in the pool against 10
#include "bench/BenchSupport.hpp"
#include "template/common/pool/PoolManager.hpp"
#include "tests/support/TempDir.hpp"

#include "engine/core/asset/Assets.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// A component with a few settings, so that cloning has fields to copy, and
// the hooks a game object of the kind pooled has: it is woken, listed for
// Update when switched on and unlisted when switched off.
class Spin : public Engine::Behaviour {
    FF_OBJECT(Spin)
public:
    float Speed = 1;
    Engine::Vector3 Axis{0, 1, 0};
    std::string Label = "spin";
    float angle = 0;

protected:
    void Awake() override { angle = Speed; }
    void OnEnable() override { angle += 1; }
    void OnDisable() override { angle -= 1; }
    void Update() override { angle += Speed; }
};

using Bench::BestSeconds;

// Root, three children, each with two children: ten objects with a component each.
std::string TenObjectTemplate() {
    const std::string spin = R"("components": [{"type": "Bench.Spin", "Speed": 2}])";
    std::string leaf = R"({"name": "Leaf", )" + spin + "}";
    std::string branch = R"({"name": "Branch", )" + spin + R"(, "children": [)" + leaf + ", " + leaf + "]}";
    return R"({"object": {"name": "Crate", )" + spin + R"(, "children": [)" + branch + ", " + branch + ", " +
           branch + "]}}";
}

FF_TYPE(Spin, "Bench.Spin", Engine::Behaviour) {
    t.Field("Speed", &Spin::Speed).Field("Axis", &Spin::Axis).Field("Label", &Spin::Label);
}

// A template's world over the bench's folder.
Engine::World::Options WorldOver(const fs::path& dir) {
    Engine::World::Options o;
    o.seed = 1;
    o.assetsDir = dir;
    o.logToConsole = false;
    return o;
}

Quorvane::Template::Common::Pool::PoolManager* MakePool() {
    auto* pool = Engine::GameObject::Create("PoolManager")
                     ->AddComponent<Quorvane::Template::Common::Pool::PoolManager>();
    pool->PostResolved();
    return pool;
}

// How many times faster a pooled round trip of the ten-object template is
// than instantiating and destroying it; negative when it cannot be loaded.
double PoolSpeedup(const fs::path& dir) {
    Engine::World world(WorldOver(dir));
    Engine::GameObject* crate = Engine::AssetDatabase::LoadTemplate("Crate");
    if (!crate) {
        std::fprintf(stderr, "bench_pool: the template could not be loaded\n");
        return -1;
    }
    auto* pool = MakePool();
    pool->InitPoolingPrefab(crate, 2);

    constexpr int kRounds = 2000;
    const Engine::Vector3 at(1, 2, 3);
    const Engine::Quaternion none(1, 0, 0, 0);
    // Alternating rounds, best of each: a busy machine slows both alike.
    double instantiate = 1e30, pooled = 1e30;
    for (int round = 0; round < 7; ++round) {
        instantiate = std::min(instantiate, BestSeconds(1, [&] {
                                   for (int i = 0; i < kRounds; ++i)
                                       Engine::DestroyImmediate(Engine::Instantiate(crate, at, none));
                               }));
        pooled = std::min(pooled, BestSeconds(1, [&] {
                              for (int i = 0; i < kRounds; ++i)
                                  pool->ReturnToPool(pool->GetFromPool(crate, at, none));
                          }));
    }

    // Where a pooled round trip goes (stderr only): most of it is the
    // engine's activation and deactivation of the hierarchy.
    Engine::GameObject* probe = Engine::Instantiate(crate, at, none);
    const double toggle = BestSeconds(5, [&] {
        for (int i = 0; i < kRounds; ++i) {
            probe->SetActive(false);
            probe->SetActive(true);
        }
    });
    std::fprintf(stderr,
                 "per %d rounds: instantiate+destroy %.2f ms, pool round trip %.2f ms, of which "
                 "SetActive off+on %.2f ms\n",
                 kRounds, instantiate * 1e3, pooled * 1e3, toggle * 1e3);
    return instantiate / pooled;
}

// Round trips of a one-object template with 10 and with 100,000 clones
// parked: the take and the return move a clone out of and back into the
// pool's list of parked children. The ratio of the two; negative when the
// templates cannot be loaded.
double RoundTripGrowth(const fs::path& dir) {
    for (const char* name : {"Pebble", "Stone"})
        std::ofstream(dir / "prefabs" / (std::string(name) + ".json"))
            << R"({"object": {"name": ")" << name << R"(", "components": [{"type": "Bench.Spin"}]}})";
    Engine::World world(WorldOver(dir));
    Engine::GameObject* pebble = Engine::AssetDatabase::LoadTemplate("Pebble");
    Engine::GameObject* stone = Engine::AssetDatabase::LoadTemplate("Stone");
    if (!pebble || !stone) {
        std::fprintf(stderr, "bench_pool: the one-object template could not be loaded\n");
        return -1;
    }
    auto* pool = MakePool();
    pool->InitPoolingPrefab(stone, 10);
    pool->InitPoolingPrefab(pebble, 100000);
    constexpr int kTrips = 20000;
    const Engine::Vector3 at(1, 2, 3);
    const Engine::Quaternion none(1, 0, 0, 0);
    auto trips = [&](Engine::GameObject* prefab) {
        return BestSeconds(1, [&] {
            for (int i = 0; i < kTrips; ++i)
                pool->ReturnToPool(pool->GetFromPool(prefab, at, none));
        });
    };
    double few = 1e30, many = 1e30;
    for (int round = 0; round < 7; ++round) {
        few = std::min(few, trips(stone));
        many = std::min(many, trips(pebble));
    }
    std::fprintf(stderr, "pool round trip: %.3f us with 10 parked, %.3f us with 100,000 parked\n",
                 few / kTrips * 1e6, many / kTrips * 1e6);
    return many / few;
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    const Testing::TempDir folder{"ff_pool_bench"};
    const fs::path dir = folder.Path();
    folder.Write("prefabs/Crate.json", TenObjectTemplate());
    const double speedup = PoolSpeedup(dir);
    if (speedup < 0)
        return 1;
    const double growth = RoundTripGrowth(dir);
    if (growth < 0)
        return 1;
    std::printf("pool_speedup %.1f x\n", speedup);
    std::printf("pool_roundtrip_growth %.2f ratio\n", growth);
    return 0;
}
