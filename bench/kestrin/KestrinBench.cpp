// Figures of the Kestrin container:
//   container_startup_ratio   start-up alone of a context with 10,000 singleton beans (injected
//                             fields, explicit dependencies, independent beans) against wiring
//                             the same, already made objects by hand with plain pointers
//                             (start-up calls and activation included on both sides); making
//                             the objects and the inactive, configured context is left out
//   container_growth_10x      context start-up time for 10,000 beans over that for 1,000
//   container_per_bean_growth start-up time per bean with 100,000 beans over that with 1,000
//   hand_wiring_per_bean_growth the same for the hand wiring: what 100 times the objects cost
//                             per object without any container (their memory no longer fits
//                             the caches), the reference for the figure above
//   getbean_ns                nanoseconds per GetBean<T> on that context
//   prototype_take_return_ns  nanoseconds per take and return of a prototype with 5 beans,
//                             each with 2 injected fields
// The start-up figures are medians of several runs, each in a fresh world.
#include "bench/BenchSupport.hpp"
#include "template/kestrin/core/SceneContext.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace Bench {

using namespace Quorvane::Template::Kestrin::Core;
using Clock = std::chrono::steady_clock;

int64_t sink = 0;

class IStore : public virtual IBean {
    FF_INTERFACE(IStore)
public:
    virtual int Read() const = 0;
};
class IClock : public virtual IBean {
    FF_INTERFACE(IClock)
public:
    virtual int Now() const = 0;
};

// Services: no dependencies, first wave.
class Store : public Engine::Behaviour, public IStore, public IPostResolved {
    FF_OBJECT(Store)
public:
    int value = 1;
    int Read() const override { return value; }
    void PostResolved() override { sink += value; }
};
class TickClock : public Engine::Behaviour, public IClock, public IPostResolved {
    FF_OBJECT(TickClock)
public:
    int Now() const override { return 2; }
    void PostResolved() override { sink += 2; }
};
// Independent beans.
class Loner : public Engine::Behaviour, public IPostResolved {
    FF_OBJECT(Loner)
public:
    void PostResolved() override { sink += 3; }
};
// Beans ordered by their injected fields.
class Reader : public Engine::Behaviour, public IPostResolved {
    FF_OBJECT(Reader)
public:
    IStore* store = nullptr;
    IClock* clock = nullptr;
    void PostResolved() override { sink += store->Read() + clock->Now(); }
};
// Beans ordered explicitly.
class Starter : public Engine::Behaviour, public IPostResolved {
    FF_OBJECT(Starter)
public:
    IStore* store = nullptr;
    void PostResolved() override { sink += store->Read(); }
};
// Prototype parts: two injected fields each.
class Part : public Engine::Behaviour, public IPostResolved, public IPreReturned {
    FF_OBJECT(Part)
public:
    IStore* store = nullptr;
    IClock* clock = nullptr;
    void PostResolved() override { sink += store->Read(); }
    void PreReturned() override { sink += clock->Now(); }
};

FF_INTERFACE_TYPE(IStore, "Bench.IStore") {
    t.Extends<IBean>();
}
FF_INTERFACE_TYPE(IClock, "Bench.IClock") {
    t.Extends<IBean>();
}
FF_TYPE(Store, "Bench.Store", Engine::Behaviour) {
    t.Implements<IStore, IPostResolved>();
}
FF_TYPE(TickClock, "Bench.TickClock", Engine::Behaviour) {
    t.Implements<IClock, IPostResolved>();
}
FF_TYPE(Loner, "Bench.Loner", Engine::Behaviour) {
    t.Implements<IPostResolved>();
}
FF_TYPE(Reader, "Bench.Reader", Engine::Behaviour) {
    t.Implements<IPostResolved>().Inject("store", &Reader::store).Inject("clock", &Reader::clock);
}
FF_TYPE(Starter, "Bench.Starter", Engine::Behaviour) {
    t.Implements<IPostResolved>().PostResolveDependency<IStore>().Inject("store", &Starter::store);
}
FF_TYPE(Part, "Bench.Part", Engine::Behaviour) {
    t.Implements<IPostResolved, IPreReturned>().Inject("store", &Part::store).Inject("clock", &Part::clock);
}

std::unique_ptr<Engine::World> NewWorld() {
    Engine::World::Options o;
    o.seed = 1;
    o.logToConsole = false;
    auto w = std::make_unique<Engine::World>(o);
    w->LoadSceneFromText("Bench", R"({"objects": []})", Engine::LoadSceneMode::Single);
    return w;
}

// The beans of a start-up: services last, so that waiting beans really wait.
struct Population {
    std::vector<Engine::GameObject*> objects;
    std::vector<Reader*> readers;
    std::vector<Starter*> starters;
    std::vector<Loner*> loners;
    Store* store = nullptr;
    TickClock* clock = nullptr;
};

template <class T> T* Inactive(Population& p) {
    Engine::GameObject* go = Engine::GameObject::Create("Bean");
    go->SetActive(false);
    p.objects.push_back(go);
    return go->AddComponent<T>();
}

Population Populate(int count) {
    Population p;
    for (int i = 0; i < count - 2; ++i) {
        switch (i % 3) {
        case 0:
            p.readers.push_back(Inactive<Reader>(p));
            break;
        case 1:
            p.starters.push_back(Inactive<Starter>(p));
            break;
        default:
            p.loners.push_back(Inactive<Loner>(p));
            break;
        }
    }
    p.store = Inactive<Store>(p);
    p.clock = Inactive<TickClock>(p);
    return p;
}

// A scene context without a global one: the global context would also move every
// preset object to the kept-alive scene, which measures the engine, not the container.
// The context is made and configured here, inactive; switching it on is the start-up.
Engine::GameObject* PrepareContext(const Population& p) {
    Engine::GameObject* go = Engine::GameObject::Create("Context");
    go->SetActive(false);
    auto* ctx = go->AddComponent<SceneContext>();
    ctx->SingletonBeanPresetObjects.assign(p.objects.begin(), p.objects.end());
    return go;
}

SceneContext* StartContext(const Population& p) {
    Engine::GameObject* go = PrepareContext(p);
    go->SetActive(true);
    return go->GetComponent<SceneContext>();
}

// The same objects wired by hand, as careful hand-written wiring does it: every
// reference set, every start-up call made (services first, then their users),
// then every object switched on.
void HandWire(Population& p) {
    p.store->PostResolved();
    p.clock->PostResolved();
    for (Loner* l : p.loners)
        l->PostResolved();
    for (Starter* s : p.starters) {
        s->store = p.store;
        s->PostResolved();
    }
    for (Reader* r : p.readers) {
        r->store = p.store;
        r->clock = p.clock;
        r->PostResolved();
    }
    for (Engine::GameObject* g : p.objects)
        g->SetActive(true);
}

// One timed start-up of `count` beans in a fresh world, the objects (and, for the
// container, the inactive context) made beforehand and outside the time.
double TimeContainer(int count) {
    auto w = NewWorld();
    Population p = Populate(count);
    Engine::GameObject* context = PrepareContext(p);
    const auto t0 = Clock::now();
    context->SetActive(true);
    return Bench::SecondsSince(t0);
}

double TimeHand(int count) {
    auto w = NewWorld();
    Population p = Populate(count);
    const auto t0 = Clock::now();
    HandWire(p);
    return Bench::SecondsSince(t0);
}

using Bench::Median;

// One kind of timed run: container or hand wiring, at one size.
struct Series {
    double (*run)(int);
    int count;
    std::vector<double> times;
    // Each timed run follows an untimed one of its own kind and size, so that every
    // size meets the heap and the caches as a run of its own size left them.
    void Measure() {
        run(count);
        times.push_back(run(count));
    }
};

} // namespace Bench

int main() {
    using namespace Bench;
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::Log::SetDebugBuild(false);
    constexpr int kBig = 10000, kSmall = 1000, kHuge = 100000, kRounds = 9, kStartRounds = 7;

    // Start-up alone against hand wiring alone at 10,000 beans; both alone at 1,000
    // and 100,000. Size by size, smallest first, so that no size meets a heap cut up
    // by a larger one before it; at each size the container and the hand wiring take
    // turns round by round, so that a change of the machine's load meets both; each
    // figure is the median of its runs.
    Series hand{TimeHand, kBig, {}}, handSmall{TimeHand, kSmall, {}}, handHuge{TimeHand, kHuge, {}},
        big{TimeContainer, kBig, {}}, small{TimeContainer, kSmall, {}}, huge{TimeContainer, kHuge, {}};
    for (auto [container, byHand] : {std::pair{&small, &handSmall}, {&big, &hand}, {&huge, &handHuge}})
        for (int round = 0; round < kStartRounds; ++round)
            container->Measure(), byHand->Measure();
    const double handT = Median(hand.times), bigT = Median(big.times), smallT = Median(small.times),
                 hugeT = Median(huge.times), handSmallT = Median(handSmall.times),
                 handHugeT = Median(handHuge.times);
    std::fprintf(stderr,
                 "start-up: %.3f ms for 1,000 beans, %.3f ms for 10,000, %.3f ms for 100,000; hand wiring: "
                 "%.3f ms, %.3f ms, %.3f ms\n",
                 smallT * 1e3, bigT * 1e3, hugeT * 1e3, handSmallT * 1e3, handT * 1e3, handHugeT * 1e3);
    std::printf("container_startup_ratio %.3f ratio\n", bigT / handT);
    std::printf("container_growth_10x %.3f ratio\n", bigT / smallT);
    std::printf("container_per_bean_growth %.3f ratio\n", (hugeT / kHuge) / (smallT / kSmall));
    std::printf("hand_wiring_per_bean_growth %.3f ratio\n", (handHugeT / kHuge) / (handSmallT / kSmall));

    {
        auto w = NewWorld();
        Population p = Populate(kBig);
        SceneContext* ctx = StartContext(p);
        constexpr int kLookups = 1000000;
        double best = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kLookups; ++i)
                sink += ctx->GetBean<IStore>()->Read();
            best = std::min(best, Bench::SecondsSince(t0));
        }
        std::printf("getbean_ns %.1f ns\n", best * 1e9 / kLookups);
    }

    {
        auto w = NewWorld();
        Population p = Populate(2);
        SceneContext* ctx = StartContext(p);
        Engine::GameObject* tmpl = w->CreateTemplateObject("Machine", false);
        tmpl->SetActive(false);
        tmpl->AddComponent<Part>();
        for (int i = 0; i < 4; ++i)
            Engine::GameObject::Create("Piece", tmpl->GetTransform())->AddComponent<Part>();
        constexpr int kTakes = 20000;
        double best = 1e30;
        for (int round = 0; round < kRounds; ++round) {
            const auto t0 = Clock::now();
            for (int i = 0; i < kTakes; ++i) {
                Part* part = ctx->CreatePrototypeFromPrefab<Part>(tmpl, nullptr,
                                                                  static_cast<Engine::GameObject*>(nullptr));
                ctx->ReturnBean(static_cast<IBean*>(part));
            }
            best = std::min(best, Bench::SecondsSince(t0));
        }
        std::printf("prototype_take_return_ns %.1f ns\n", best * 1e9 / kTakes);
    }
    return sink == 42 ? 1 : 0;
}
