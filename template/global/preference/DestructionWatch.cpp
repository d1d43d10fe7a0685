/*
 * Keeps callbacks by object address and runs them when the engine reports that object destroyed.
 * An entry leaves the list before its callback runs, so it fires at most once.
 */
#include "template/global/preference/DestructionWatch.hpp"

#include <algorithm>

namespace Quorvane::Template::Global::Preference {

DestructionWatch& DestructionWatch::Get() {
    return Engine::World::Get().GetOrAddSystem<DestructionWatch>();
}

int DestructionWatch::Watch(const Engine::Object* target, std::function<void()> onDestroyed) {
    entries.push_back({nextId, target, std::move(onDestroyed)});
    // Ids count up from 1, which leaves 0 free for a holder to mean no watch.
    return nextId++;
}

void DestructionWatch::Unwatch(int id) {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; }),
                  entries.end());
}

void DestructionWatch::OnObjectDestroyed(Engine::Object* o) {
    // A callback may unwatch; take the due ones out first.
    std::vector<std::function<void()>> due;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->target == o) {
            due.push_back(std::move(it->onDestroyed));
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& f : due)
        f();
}

} // namespace Quorvane::Template::Global::Preference
