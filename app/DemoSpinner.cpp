/*
 * Update turns and bobs the object, while a coroutine begun in Start counts turns by elapsed time,
 * not from the angle.
 */
#include "app/DemoSpinner.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"

#include <cmath>

namespace App {

FF_TYPE(DemoSpinner, "App.DemoSpinner", Engine::Behaviour) {
    t.Field("DegreesPerSecond", &DemoSpinner::DegreesPerSecond).Field("BobHeight", &DemoSpinner::BobHeight);
}

void DemoSpinner::Start() {
    StartCoroutine(CountTurns());
}

void DemoSpinner::Update() {
    angle += DegreesPerSecond * Engine::Time::DeltaTime();
    GetTransform()->SetLocalEulerAngles({0, angle, 0});
    Engine::Vector3 p = GetTransform()->GetLocalPosition();
    // Set outright, not added, so y swings about 0 whatever height was placed.
    p.y = BobHeight * std::sin(static_cast<float>(Engine::Time::GameTime()));
    GetTransform()->SetLocalPosition(p);
}

Engine::Routine DemoSpinner::CountTurns() {
    for (;;) {
        // 90 degrees per second gives 4 s; zero or less waits 360 s.
        co_await Engine::WaitForSeconds{360.0f / (DegreesPerSecond > 0 ? DegreesPerSecond : 1.0f)};
        ++turns;
    }
}

} // namespace App
