#pragma once
// Internal to the engine core: every scene object and template of a world,
// and the objects whose destruction waits for the end of the frame.
#include "engine/core/object/GameObject.hpp"

#include <memory>
#include <vector>

namespace Engine {

class ObjectRegistry {
public:
    // Takes the object; it stays until Free.
    GameObject* Adopt(std::unique_ptr<GameObject> go);
    // Frees the object's memory (its hooks have run).
    void Free(GameObject* go);
    size_t Count() const { return objects.size(); }
    GameObject* Last() const { return objects.back().get(); }
    const std::vector<std::unique_ptr<GameObject>>& All() const { return objects; }

    // Destruction at the end of the frame.
    void QueueDestroy(Object* o) { destroyQueue.emplace_back(o); }
    bool HasQueued() const { return !destroyQueue.empty(); }
    // Its room, as the queue's, comes from the memory of freed lists (see Recycler).
    using DestroyQueue = std::vector<Ref<Object>, Recycler::Allocator<Ref<Object>>>;
    DestroyQueue TakeQueued();

private:
    std::vector<std::unique_ptr<GameObject>> objects;
    DestroyQueue destroyQueue;
};

} // namespace Engine
