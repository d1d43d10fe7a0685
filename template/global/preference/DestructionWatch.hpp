#pragma once
// Tells an owner of a background thread, synchronously, that an object its
// thread uses is about to go, whatever order the engine destroys objects in.
#include "engine/core/world/World.hpp"

#include <functional>
#include <vector>

namespace Quorvane::Template::Global::Preference {

class DestructionWatch : public Engine::EngineSystem {
public:
    // The watch of the current world.
    static DestructionWatch& Get();

    // `onDestroyed` runs on the main thread before `target`'s memory goes.
    int Watch(const Engine::Object* target, std::function<void()> onDestroyed);
    void Unwatch(int id);

    void OnObjectDestroyed(Engine::Object* o) override;

private:
    struct Entry {
        int id;
        const Engine::Object* target;
        std::function<void()> onDestroyed;
    };
    std::vector<Entry> entries;
    int nextId = 1;
};

} // namespace Quorvane::Template::Global::Preference
