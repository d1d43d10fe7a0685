/*
 * Keeps scene records by integer handle, the order in which handles were made, and the subscribers
 * to load and unload events. A handle joins the map and the order list together and leaves both
 * through Erase, so name lookups can walk the order and resolve each handle. Both kinds of event
 * share one subscriber list and one dispatch path, which lets handlers change the list while it
 * runs.
 */
#include "engine/core/detail/SceneRegistry.hpp"

#include "engine/core/detail/SceneReader.hpp"
#include "engine/core/util/WorkerThread.hpp"

#include <algorithm>

namespace Engine {

SceneRegistry::SceneRegistry() = default;
SceneRegistry::~SceneRegistry() = default;

int SceneRegistry::NewHandle(const std::string& name) {
    const int h = nextHandle++;
    scenes[h].name = name;
    order.push_back(h);
    return h;
}

SceneRegistry::SceneData* SceneRegistry::Find(int handle) {
    auto it = scenes.find(handle);
    return it == scenes.end() ? nullptr : &it->second;
}

const SceneRegistry::SceneData* SceneRegistry::Find(int handle) const {
    auto it = scenes.find(handle);
    return it == scenes.end() ? nullptr : &it->second;
}

// The name is copied before the record goes, as sd points into the map. Without rememberName, Name
// has nothing to return for the handle afterwards but an empty string.
void SceneRegistry::Erase(int handle, bool rememberName) {
    if (rememberName)
        if (const SceneData* sd = Find(handle))
            unloadedNames[handle] = sd->name;
    scenes.erase(handle);
    Uncount(handle);
}

void SceneRegistry::Uncount(int handle) {
    order.erase(std::remove(order.begin(), order.end(), handle), order.end());
}

std::string SceneRegistry::Name(int handle) const {
    if (const SceneData* sd = Find(handle))
        return sd->name;
    if (auto it = unloadedNames.find(handle); it != unloadedNames.end())
        return it->second;
    return {};
}

// Prefers a loaded scene: if handle 3 is still loading and 5 is loaded under the same name, the
// first pass skips 3 and returns 5. The second pass returns 3 when neither is loaded.
int SceneRegistry::ByName(const std::string& name) const {
    for (int h : order)
        if (const SceneData* sd = Find(h); sd && sd->name == name && sd->loaded)
            return h;
    for (int h : order)
        if (const SceneData* sd = Find(h); sd && sd->name == name)
            return h;
    return NoScene;
}

void SceneRegistry::Clear() {
    scenes.clear();
    order.clear();
}

int SceneRegistry::SubscribeLoaded(SceneManager::LoadedHandler h) {
    const int id = nextSubscription++;
    subscriptions.push_back({id, std::move(h), nullptr});
    return id;
}

int SceneRegistry::SubscribeUnloaded(SceneManager::UnloadedHandler h) {
    const int id = nextSubscription++;
    subscriptions.push_back({id, nullptr, std::move(h)});
    return id;
}

void SceneRegistry::Unsubscribe(int id) {
    subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                       [&](const Subscription& s) { return s.id == id; }),
                        subscriptions.end());
}

template <class F> void SceneRegistry::Notify(F&& call) {
    // Handlers may subscribe or unsubscribe while they run, so the loop walks a copy. The check
    // against the live list skips those an earlier handler removed; those added wait for the next
    // event.
    const auto subs = subscriptions;
    for (const auto& sub : subs)
        if (std::any_of(subscriptions.begin(), subscriptions.end(),
                        [&](const Subscription& x) { return x.id == sub.id; }))
            call(sub);
}

void SceneRegistry::NotifyLoaded(Scene s, LoadSceneMode mode) {
    Notify([&](const Subscription& sub) {
        if (sub.loaded)
            sub.loaded(s, mode);
    });
}

void SceneRegistry::NotifyUnloaded(Scene s) {
    Notify([&](const Subscription& sub) {
        if (sub.unloaded)
            sub.unloaded(s);
    });
}

} // namespace Engine
