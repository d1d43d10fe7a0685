#pragma once
#include "engine/core/object/Object.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Engine {
class GameObject;
}

namespace Quorvane::Template::Common::Pool {

// Callbacks to run on a pooled object just before it goes back to its pool.
class PoolEventProcessor {
public:
    // A callback taking the pooled object. Two callbacks are equal when they
    // call the same member function on the same target, or the same free
    // function; one made from a lambda is equal only to its own copies.
    class PoolEvent {
    public:
        using Function = std::function<void(Engine::GameObject*)>;

        PoolEvent() = default;
        template <class C>
        PoolEvent(C* target, void (C::*method)(Engine::GameObject*))
            : fn(BindMember(target, method)), target(target), identity(MethodKey(method)) {}
        PoolEvent(void (*function)(Engine::GameObject*));
        template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PoolEvent> &&
                                                    !std::is_pointer_v<std::decay_t<F>> &&
                                                    std::is_invocable_v<F&, Engine::GameObject*>>>
        PoolEvent(F&& callable) : fn(std::forward<F>(callable)), identity(UniqueKey()) {}

        void operator()(Engine::GameObject* pooled) const { fn(pooled); }
        explicit operator bool() const { return static_cast<bool>(fn); }
        bool operator==(const PoolEvent& o) const { return target == o.target && identity == o.identity; }
        bool operator!=(const PoolEvent& o) const { return !(*this == o); }

    private:
        // Bound to an engine object, the callback is skipped once the object is destroyed.
        template <class C> static Function BindMember(C* target, void (C::*method)(Engine::GameObject*)) {
            if constexpr (std::is_base_of_v<Engine::Object, C>) {
                Engine::Ref<Engine::Object> alive(target);
                return [alive, target, method](Engine::GameObject* g) {
                    if (alive.Get())
                        (target->*method)(g);
                };
            } else {
                return [target, method](Engine::GameObject* g) { (target->*method)(g); };
            }
        }
        template <class M> static std::string MethodKey(M method) {
            return "m:" + std::string(reinterpret_cast<const char*>(&method), sizeof(method));
        }
        static std::string UniqueKey();

        Function fn;
        const void* target = nullptr;
        std::string identity;
    };

    // Adds the callback for the object unless an equal one is registered already.
    void AddBeforeReturnToPoolEvent(Engine::GameObject* pooledObject, PoolEvent poolEvent);
    // Runs the object's callbacks, newest first, then forgets them. A callback
    // that throws is logged and the others still run.
    void InvokeBeforeReturnToPoolEvents(Engine::GameObject* pooledObject);
    size_t EventCount(const Engine::GameObject* pooledObject) const;

private:
    // Keyed by instance id: an address can be reused by a later object.
    std::unordered_map<int64_t, std::vector<PoolEvent>> beforeReturnToPoolEvent;
};

} // namespace Quorvane::Template::Common::Pool
