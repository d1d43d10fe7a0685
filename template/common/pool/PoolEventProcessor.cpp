/*
 * Keeps a list of callbacks per pooled object, filed by instance id, and runs it when the object
 * is about to go back to its pool. Adding compares the new callback with those listed, by target
 * and identity string, so the identity made at construction decides what counts as a duplicate.
 * Invoking consumes the list, so callbacks must be added anew for each hand-out.
 */
#include "template/common/pool/PoolEventProcessor.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <typeinfo>

namespace Quorvane::Template::Common::Pool {

// The identity is the function's address, so two events made from the same function compare equal
// and the second is not added.
PoolEventProcessor::PoolEvent::PoolEvent(void (*function)(Engine::GameObject*))
    : fn(function), identity("f:" + std::to_string(reinterpret_cast<uintptr_t>(function))) {}

// Each call gives a new key, such as u:1 and then u:2, so two events made separately from the same
// lambda differ, while a copy carries its key along.
std::string PoolEventProcessor::PoolEvent::UniqueKey() {
    static std::atomic<uint64_t> next{1};
    return "u:" + std::to_string(next.fetch_add(1));
}

void PoolEventProcessor::AddBeforeReturnToPoolEvent(Engine::GameObject* pooledObject, PoolEvent poolEvent) {
    if (!pooledObject)
        return;
    auto& list = beforeReturnToPoolEvent[pooledObject->GetInstanceID()];
    if (std::find(list.begin(), list.end(), poolEvent) == list.end())
        list.push_back(std::move(poolEvent));
}

void PoolEventProcessor::InvokeBeforeReturnToPoolEvents(Engine::GameObject* pooledObject) {
    if (!pooledObject)
        return;
    auto it = beforeReturnToPoolEvent.find(pooledObject->GetInstanceID());
    if (it == beforeReturnToPoolEvent.end())
        return;
    // Taken out first: a callback may register others, which must not be run
    // by this return, and the list is emptied afterwards anyway.
    const std::vector<PoolEvent> events = std::move(it->second);
    beforeReturnToPoolEvent.erase(it);
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        // Calling an empty std::function would throw, so an event without a function is skipped.
        if (!*e)
            continue;
        try {
            (*e)(pooledObject);
        } catch (const std::exception& ex) {
            // C++ keeps no stack trace; the exception's type stands in for it.
            Engine::Log::Error(std::string(ex.what()) + "\n" + typeid(ex).name());
        } catch (...) {
            Engine::Log::Error(std::string("unknown exception") + "\n" + "in a before-return callback of " +
                               pooledObject->GetName());
        }
    }
    // Drops what the callbacks registered for this object during the loop; otherwise it would run
    // at the end of the clone's next hand-out.
    beforeReturnToPoolEvent.erase(pooledObject->GetInstanceID());
}

size_t PoolEventProcessor::EventCount(const Engine::GameObject* pooledObject) const {
    if (!pooledObject)
        return 0;
    auto it = beforeReturnToPoolEvent.find(pooledObject->GetInstanceID());
    return it == beforeReturnToPoolEvent.end() ? 0 : it->second.size();
}

} // namespace Quorvane::Template::Common::Pool
