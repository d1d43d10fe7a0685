/*
 * Owns GameObjects in a vector and keeps each one's index in its worldSlot, so removal needs no
 * search but does not preserve order.
 */
#include "engine/core/detail/ObjectRegistry.hpp"

namespace Engine {

GameObject* ObjectRegistry::Adopt(std::unique_ptr<GameObject> go) {
    GameObject* raw = go.get();
    raw->worldSlot = objects.size();
    objects.push_back(std::move(go));
    return raw;
}

void ObjectRegistry::Free(GameObject* go) {
    const size_t slot = go->worldSlot;
    // Held until the list is consistent again, so the destructor runs after the removal. Freeing
    // slot 1 of 4 moves the object in slot 3 to slot 1.
    std::unique_ptr<GameObject> owned = std::move(objects[slot]);
    if (slot + 1 != objects.size()) {
        objects[slot] = std::move(objects.back());
        objects[slot]->worldSlot = slot;
    }
    objects.pop_back();
    owned.reset();
}

ObjectRegistry::DestroyQueue ObjectRegistry::TakeQueued() {
    DestroyQueue batch;
    // Leaves the member queue empty, so later additions form the next batch.
    batch.swap(destroyQueue);
    return batch;
}

} // namespace Engine
