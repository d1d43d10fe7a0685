#pragma once
// A listener: a callable that can be compared for identity, which std::function
// cannot. Bound to an object and a member function, two actions are the same
// listener when target and method are the same; made from any other callable,
// an action is the same listener as its copies.
//
// Bound to an engine object, an action reads as none once the object is
// destroyed: a subscription that outlives its listener is skipped, never
// called on freed memory. Actions are main-thread values, like engine objects.
#include "engine/core/object/Object.hpp"

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Quorvane::Template::Common::EventController {

template <class TS> class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}

    template <class C> Action(C* object, void (C::*method)(const TS&)) { BindMember(object, method); }
    template <class C> Action(C* object, void (C::*method)(TS)) { BindMember(object, method); }

    // The same listener, with the method fixed at compile time: the call is
    // direct instead of through a member-function pointer. Compares equal to
    // the form above for the same object and method.
    template <auto Method, class C> static Action Bind(C* object) {
        Action a;
        a.BindMember(object, Method);
        a.thunk = [](const Action& self, const TS& p) {
            if (Gone<C>(self))
                return;
            (static_cast<C*>(self.target)->*Method)(p);
        };
        return a;
    }

    Action(void (*function)(const TS&)) { BindFunction(function); }
    Action(void (*function)(TS)) { BindFunction(function); }

    // Any other callable taking the parameters. Copies of this action are the
    // same listener; a second action made from an equal callable is not.
    template <
        class F, class D = std::decay_t<F>,
        class = std::enable_if_t<!std::is_same_v<D, Action> && !std::is_pointer_v<D> &&
                                 !std::is_same_v<D, std::nullptr_t> && std::is_invocable_v<D&, const TS&>>>
    Action(F&& callable) {
        auto owned = std::make_shared<D>(std::forward<F>(callable));
        target = owned.get();
        state = std::move(owned);
        thunk = [](const Action& a, const TS& p) { (*static_cast<D*>(a.target))(p); };
    }

    // Calls the listener; does nothing when it is none. It reads everything it
    // needs before the call, so the action may be moved or removed by the call.
    void operator()(const TS& parameters) const { thunk(*this, parameters); }

    explicit operator bool() const { return thunk != &None && (!tracked || owner.Get() != nullptr); }

    bool operator==(const Action& o) const {
        const bool sameCall = thunk == o.thunk || (member && o.member);
        return sameCall && target == o.target && std::memcmp(method, o.method, sizeof method) == 0;
    }
    bool operator!=(const Action& o) const { return !(*this == o); }

    // Equal actions hash alike: the call form is left out, as it is from ==.
    size_t Hash() const {
        size_t h = std::hash<const void*>()(target);
        for (size_t i = 0; i < MethodSize; i += sizeof(size_t)) {
            size_t word;
            std::memcpy(&word, method + i, sizeof word);
            h ^= word + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        }
        return h;
    }

private:
    // Room for a pointer to a member function of any class.
    static constexpr size_t MethodSize = 2 * sizeof(void*);

    // Whether the engine object a member listener is bound to was destroyed.
    template <class C> static bool Gone(const Action& a) {
        if constexpr (std::is_base_of_v<Engine::Object, C>)
            return a.owner.GetObject() == nullptr;
        else
            return false;
    }

    template <class C, class M> void BindMember(C* object, M m) {
        static_assert(sizeof(M) <= MethodSize, "member function pointer does not fit");
        target = object;
        member = true;
        if constexpr (std::is_base_of_v<Engine::Object, C>) {
            tracked = object != nullptr;
            owner = Engine::Ref<Engine::Object>(object);
        }
        std::memcpy(method, &m, sizeof(M));
        thunk = [](const Action& a, const TS& p) {
            if (Gone<C>(a))
                return;
            C* self = static_cast<C*>(a.target);
            M call;
            std::memcpy(&call, a.method, sizeof(M));
            (self->*call)(p);
        };
    }
    template <class F> void BindFunction(F* f) {
        if (!f)
            return;
        static_assert(sizeof(F*) <= MethodSize, "function pointer does not fit");
        std::memcpy(method, &f, sizeof(F*));
        thunk = [](const Action& a, const TS& p) {
            F* call;
            std::memcpy(&call, a.method, sizeof(F*));
            call(p);
        };
    }

    using Thunk = void (*)(const Action&, const TS&);
    // An empty action calls this, so that a call needs no test for none.
    static void None(const Action&, const TS&) {}
    Thunk thunk = &None;
    void* target = nullptr;
    bool member = false;  // bound to an object and a member function
    bool tracked = false; // the object is an engine object, watched through `owner`
    Engine::Ref<Engine::Object> owner;
    alignas(void*) unsigned char method[MethodSize] = {};
    std::shared_ptr<void> state; // keeps a stored callable alive
};

} // namespace Quorvane::Template::Common::EventController
