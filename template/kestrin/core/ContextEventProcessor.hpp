#pragma once
// Callbacks run just before a pooled object goes back to its pool.
#include "template/kestrin/core/IBean.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Engine {
class GameObject;
}

namespace Quorvane::Template::Kestrin::Core {

// A callback (pooled object, bean). Two callbacks are equal when they call the
// same member function on the same target, or the same free function; a
// callback made from a lambda is equal only to its own copies.
class ContextEvent {
public:
    using Function = std::function<void(Engine::GameObject*, IBean*)>;

    ContextEvent() = default;
    template <class C>
    ContextEvent(C* target, void (C::*method)(Engine::GameObject*, IBean*))
        : fn([target, method](Engine::GameObject* g, IBean* b) { (target->*method)(g, b); }), target(target),
          identity(MethodKey(method)) {}
    ContextEvent(void (*function)(Engine::GameObject*, IBean*))
        : fn(function), identity(FunctionKey(reinterpret_cast<const void*>(function))) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ContextEvent> &&
                                                !std::is_pointer_v<std::decay_t<F>> &&
                                                std::is_invocable_v<F&, Engine::GameObject*, IBean*>>>
    ContextEvent(F&& callable) : fn(std::forward<F>(callable)), identity(UniqueKey()) {}

    void operator()(Engine::GameObject* pooled, IBean* bean) const { fn(pooled, bean); }
    explicit operator bool() const { return static_cast<bool>(fn); }
    bool operator==(const ContextEvent& o) const { return target == o.target && identity == o.identity; }
    bool operator!=(const ContextEvent& o) const { return !(*this == o); }
    size_t Hash() const { return std::hash<const void*>()(target) ^ std::hash<std::string>()(identity); }

private:
    template <class M> static std::string MethodKey(M method) {
        std::string key(reinterpret_cast<const char*>(&method), sizeof(method));
        return "m:" + std::string(typeid(M).name()) + ":" + key;
    }
    static std::string FunctionKey(const void* f);
    static std::string UniqueKey();

    Function fn;
    const void* target = nullptr;
    std::string identity;
};

// A callback with the bean it was registered for.
struct EventBeanPair {
    EventBeanPair(Core::ContextEvent contextEvent, IBean* bean)
        : ContextEvent(std::move(contextEvent)), Bean(bean) {}
    const Core::ContextEvent ContextEvent;
    IBean* const Bean;

    bool Equals(const EventBeanPair& o) const {
        return this == &o || (ContextEvent == o.ContextEvent && Bean == o.Bean);
    }
    bool operator==(const EventBeanPair& o) const { return Equals(o); }
    bool operator!=(const EventBeanPair& o) const { return !Equals(o); }
    size_t Hash() const { return ContextEvent.Hash() ^ std::hash<IBean*>()(Bean); }
};

class ContextEventProcessor {
public:
    using ContextEvent = Core::ContextEvent;

    // Appends the pair to the object's list unless an equal pair is there already.
    void AddEvent(Engine::GameObject* pooledObject, ContextEvent contextEvent, IBean* bean);
    // Runs the object's callbacks, newest first, then forgets them. A callback
    // that throws is logged and the others still run.
    void InvokeEvents(Engine::GameObject* pooledObject);
    // Number of callbacks waiting for the object (none: 0).
    size_t EventCount(Engine::GameObject* pooledObject) const;
    // Forgets every callback of the object (the object is gone).
    void Forget(Engine::GameObject* pooledObject);

private:
    std::unordered_map<Engine::GameObject*, std::vector<EventBeanPair>> beforeReturnToContextEvent;
};

} // namespace Quorvane::Template::Kestrin::Core
