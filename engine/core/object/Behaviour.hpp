#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/core/time/Routine.hpp"

#include <functional>

namespace Engine {

class Collider;

// A component that can be switched on and off and takes part in the frame:
// Start before its first Update, then Update, LateUpdate and FixedUpdate while
// enabled on an active object. Only the hooks a class overrides are called.
class Behaviour : public Component {
    FF_OBJECT(Behaviour)
public:
    Behaviour() { isBehaviour = true; }
    ~Behaviour() override;

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on);
    bool IsEnabledSelf() const override { return enabled; }
    bool IsActiveAndEnabled() const;

    // Routines run in game time and stop when the behaviour is disabled or destroyed.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines();
    // Calls `fn` after `seconds` of game time, unless the behaviour is destroyed first.
    void Invoke(std::function<void()> fn, float seconds);
    void CancelInvoke();

protected:
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}

private:
    friend class World;
    friend class BehaviourScheduler;
    friend class RoutineScheduler;
    bool enabled = true;
    bool started = false;
    bool startQueued = false;
    int routineCount = 0;
    // Places in the behaviour scheduler's dispatch lists (-1: not listed).
    int updateSlot = -1, lateSlot = -1, fixedSlot = -1;
};

} // namespace Engine
