/*
 * Forwards a component's identity to the object it sits on, and a behaviour's switching and timed
 * work to the current world. An unattached component has an empty name and no transform.
 * Coroutines and delayed calls go to the same routine scheduler, but each kind can be stopped
 * without the other.
 */
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/RoutineScheduler.hpp"
#include "engine/core/world/World.hpp"

namespace Engine {

FF_TYPE(Component, "Engine.Component", Object) {}

FF_TYPE(MissingComponent, "Engine.MissingComponent", Component) {}

FF_TYPE(Behaviour, "Engine.Behaviour", Component) {}

namespace {
const std::string& EmptyName() {
    // GetName returns a reference, so the fallback has to outlive the call; a plain local would
    // dangle.
    static const std::string empty;
    return empty;
}
} // namespace

Component::~Component() = default;

Transform* Component::GetTransform() const {
    return gameObject ? gameObject->GetTransform() : nullptr;
}

const std::string& Component::GetName() const {
    return gameObject ? gameObject->GetName() : EmptyName();
}

void Component::SetName(const std::string& n) {
    if (gameObject)
        gameObject->SetName(n);
}

std::string Component::ToString() const {
    return GetName() + " (" + GetType().FullName() + ")";
}

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool on) {
    if (enabled == on)
        return;
    // Set before the world is told, so code run by that call already reads the new state. With no
    // world or no object, only the flag changes.
    enabled = on;
    if (World* w = World::Current(); w && GetGameObject())
        w->OnBehaviourEnabledChanged(this);
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled && GetGameObject() && GetGameObject()->IsActiveInHierarchy() &&
           !GetGameObject()->IsTemplate();
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
    return World::Get().Routines().Start(this, std::move(routine), true);
}

void Behaviour::StopCoroutine(Coroutine c) {
    World::Get().Routines().Stop(c);
}

void Behaviour::StopAllCoroutines() {
    World::Get().Routines().StopAllOf(this, RoutineScheduler::Kind::Routines);
}

namespace {
// `fn` is taken by value so that it lives in the coroutine's frame through the wait.
Routine InvokeAfter(std::function<void()> fn, float seconds) {
    co_await WaitForSeconds{seconds};
    fn();
}
} // namespace

void Behaviour::Invoke(std::function<void()> fn, float seconds) {
    World::Get().Routines().Start(this, InvokeAfter(std::move(fn), seconds), false);
}

void Behaviour::CancelInvoke() {
    World::Get().Routines().StopAllOf(this, RoutineScheduler::Kind::DelayedCalls);
}

} // namespace Engine
