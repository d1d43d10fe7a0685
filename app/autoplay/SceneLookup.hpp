#pragma once
#include "engine/core/object/GameObject.hpp"
#include "engine/core/world/World.hpp"

#include <string>
#include <vector>

namespace App::Autoplay {

inline Engine::GameObject* FindActive(const std::string& path) {
    return Engine::World::Get().FindByPath(path, true);
}

// The first component of type T in the active scene (a root's own first), or none.
template <class T> T* FindComponent() {
    const std::vector<Engine::GameObject*> roots = Engine::World::Get().GetActiveScene().GetRootGameObjects();
    for (Engine::GameObject* r : roots)
        if (T* c = r->GetComponent<T>())
            return c;
    for (Engine::GameObject* r : roots)
        if (T* c = r->GetComponentInChildren<T>(true))
            return c;
    return nullptr;
}

} // namespace App::Autoplay
