/*
 * Keeps a list of callbacks for each pooled object, to be run before the object goes back to its
 * pool. AddEvent drops a pair equal to one already waiting; that equality rests on the callback's
 * target, the bean and the identity text, which for free functions and lambdas is built here.
 * InvokeEvents walks the list from its end and then empties it, while Forget drops it without
 * running anything.
 */
#include "template/kestrin/core/ContextEventProcessor.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"

#include <atomic>
#include <exception>
#include <typeinfo>

namespace Quorvane::Template::Kestrin::Core {

std::string ContextEvent::FunctionKey(const void* f) {
    return "f:" + std::to_string(reinterpret_cast<uintptr_t>(f));
}

std::string ContextEvent::UniqueKey() {
    // Copies of a callback carry the same text, for example u:1, and so stay equal; a callback
    // built anew from the same lambda gets u:2.
    static std::atomic<uint64_t> next{1};
    return "u:" + std::to_string(next.fetch_add(1));
}

void ContextEventProcessor::AddEvent(Engine::GameObject* pooledObject, ContextEvent contextEvent,
                                     IBean* bean) {
    auto& list = beforeReturnToContextEvent[pooledObject];
    EventBeanPair pair(std::move(contextEvent), bean);
    for (const EventBeanPair& p : list)
        if (p == pair)
            return;
    list.push_back(std::move(pair));
}

void ContextEventProcessor::InvokeEvents(Engine::GameObject* pooledObject) {
    auto it = beforeReturnToContextEvent.find(pooledObject);
    if (it == beforeReturnToContextEvent.end() || it->second.empty())
        return;
    // A callback may register further callbacks (for this or other objects), so
    // the list is looked up and its length read again at every step.
    for (size_t i = 0;; ++i) {
        auto cur = beforeReturnToContextEvent.find(pooledObject);
        if (cur == beforeReturnToContextEvent.end() || i >= cur->second.size())
            break;
        // Copied, not referenced: a callback that registers another one may make the vector
        // reallocate while this pair is still in use.
        const EventBeanPair pair = cur->second[cur->second.size() - 1 - i];
        if (!pair.ContextEvent)
            continue;
        try {
            pair.ContextEvent(pooledObject, pair.Bean);
        } catch (const std::exception& e) {
            // No stack trace in C++: the exception's type stands in for it.
            Engine::Log::Error(std::string(e.what()) + "\n" + typeid(e).name());
        } catch (...) {
            Engine::Log::Error(std::string("unknown exception") + "\n" + "in a before-return callback");
        }
    }
    // Looked up again, because a callback may have led to Forget. The emptied entry stays, and
    // EventCount gives 0 for it.
    if (auto cur = beforeReturnToContextEvent.find(pooledObject); cur != beforeReturnToContextEvent.end())
        cur->second.clear();
}

size_t ContextEventProcessor::EventCount(Engine::GameObject* pooledObject) const {
    auto it = beforeReturnToContextEvent.find(pooledObject);
    return it == beforeReturnToContextEvent.end() ? 0 : it->second.size();
}

void ContextEventProcessor::Forget(Engine::GameObject* pooledObject) {
    beforeReturnToContextEvent.erase(pooledObject);
}

} // namespace Quorvane::Template::Kestrin::Core
