// Figures of the event channels:
//   event_raise_ratio   a raise to 10 listeners (member functions of 10 components) against a
//                       plain loop calling the same 10 member functions through std::function
//   event_raise_allocs  heap allocations counted during 1,000 raises
//   listener_remove_growth  time per listener removal with 1,000 listeners on one
//                       event against 10, oldest first (the order the old
//                       front-of-list search liked least)
#include "bench/AllocCount.hpp"
#include "bench/BenchSupport.hpp"
#include "template/common/event_controller/EventController.hpp"
#include "template/global/load_scene/SceneEvents.hpp"

#include "engine/core/object/Component.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/world/World.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace Bench {

using namespace Quorvane::Template::Common::EventController;
using Quorvane::Template::Global::LoadScene::LoadSceneEvent;
using Quorvane::Template::Global::LoadScene::SceneEvent;
using Quorvane::Template::Global::LoadScene::SceneEventParametrs;
using Clock = std::chrono::steady_clock;

// Listeners are components, as the system's listeners are; the event
// controller checks that each is still alive before calling it.
class Listener : public Engine::Component {
    FF_OBJECT(Listener)
public:
    long heard = 0;
    // Out of line in effect: the call cannot be folded into the loop.
    __attribute__((noinline)) void Heard(const SceneEventParametrs& p) { heard += p.SceneName.size(); }
};

FF_TYPE(Listener, "Bench.EventListener", Engine::Component) {}

constexpr int kListeners = 10;
constexpr int kRaises = 200000;
constexpr int kRounds = 15;

using Family = EventController<SceneEvent, SceneEventParametrs>;
using Subscription = Action<SceneEventParametrs>;

// Seconds to remove 1,000 listeners, `perList` to a controller: the same count
// of removals on both sides, so only the length of the list differs.
double RemoveThousand(const std::vector<Subscription>& actions, size_t perList) {
    std::vector<std::unique_ptr<Family>> controllers;
    for (size_t i = 0; i < actions.size(); i += perList) {
        controllers.push_back(std::make_unique<Family>(nullptr, false));
        for (size_t k = i; k < i + perList && k < actions.size(); ++k)
            controllers.back()->AddListener<LoadSceneEvent>(actions[k], EventContextType::Global);
    }
    return Seconds([&] {
        for (size_t i = 0; i < actions.size(); ++i)
            controllers[i / perList]->RemoveListener<LoadSceneEvent>(actions[i], EventContextType::Global);
    });
}

} // namespace Bench

int main() {
    using namespace Bench;
    Engine::World::Options options;
    options.logToConsole = false;
    Engine::World world(options);
    std::vector<Listener*> listeners;
    for (int i = 0; i < kListeners; ++i)
        listeners.push_back(Engine::GameObject::Create("Listener")->AddComponent<Listener>());
    EventController<SceneEvent, SceneEventParametrs> controller(nullptr, false);
    for (Listener* l : listeners)
        controller.AddListener<LoadSceneEvent>(Action<SceneEventParametrs>::Bind<&Listener::Heard>(l),
                                               EventContextType::Global);
    std::vector<std::function<void(const SceneEventParametrs&)>> plain;
    for (Listener* l : listeners)
        plain.emplace_back([l](const SceneEventParametrs& p) { l->Heard(p); });

    const SceneEventParametrs parameters{Engine::Scene(), "Game", Engine::LoadSceneMode::Single};
    // Rounds alternate between the two so that both see the same machine load.
    double raised = 1e30, looped = 1e30;
    for (int r = 0; r < kRounds; ++r) {
        raised = std::min(raised, Seconds([&] {
                              for (int i = 0; i < kRaises; ++i)
                                  controller.RaiseEvent<LoadSceneEvent>(parameters);
                          }));
        looped = std::min(looped, Seconds([&] {
                              for (int i = 0; i < kRaises; ++i)
                                  for (int k = static_cast<int>(plain.size()) - 1; k >= 0; --k)
                                      plain[static_cast<size_t>(k)](parameters);
                          }));
    }

    long allocs = 0;
    {
        AllocCount::Counting counting;
        const long before = AllocCount::Total();
        for (int i = 0; i < 1000; ++i)
            controller.RaiseEvent<LoadSceneEvent>(parameters);
        allocs = AllocCount::Total() - before;
    }

    // Removal costs: lists of 10 and of 1,000, in alternating rounds.
    std::vector<Listener*> many;
    std::vector<Subscription> actions;
    for (int i = 0; i < 1000; ++i) {
        many.push_back(Engine::GameObject::Create("Many")->AddComponent<Listener>());
        actions.push_back(Subscription::Bind<&Listener::Heard>(many.back()));
    }
    double removeShort = 1e30, removeLong = 1e30;
    for (int r = 0; r < kRounds; ++r) {
        removeShort = std::min(removeShort, RemoveThousand(actions, 10));
        removeLong = std::min(removeLong, RemoveThousand(actions, 1000));
    }
    std::fprintf(stderr, "1,000 removals: %.1f us from lists of 10, %.1f us from one list of 1,000\n",
                 removeShort * 1e6, removeLong * 1e6);

    long total = 0;
    for (const Listener* l : listeners)
        total += l->heard;
    if (total == 0)
        std::fprintf(stderr, "listeners were not called\n");
    std::printf("event_raise_ratio %.3f ratio\n", raised / looped);
    std::printf("event_raise_allocs %ld count\n", allocs);
    std::printf("listener_remove_growth %.2f ratio\n", removeLong / removeShort);
    return 0;
}
