/*
 * Turns two arms by angles that ease towards the goals of the current pose. The pose only moves
 * forward: from Rest to Catch once she is within reach, and to Wave from either when the win is
 * raised. Start stores the arms' own rotations first, because each frame's angles are laid on top
 * of those and not on the last frame's result.
 */
#include "game/feedback/ManCheer.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"

#include <cmath>

namespace Game {

void ManCheer::Start() {
    if (const Engine::Transform* l = ArmL.Get())
        restL = l->GetLocalRotation();
    if (const Engine::Transform* r = ArmR.Get())
        restR = r->GetLocalRotation();
    if (GameEvents* e = events.Get())
        e->Won.Add(this, [this](const GameEvents::LevelWon&) {
            pose = Pose::Wave;
            waveClock = 0;
        });
}

void ManCheer::OnDestroy() {
    if (GameEvents* e = events.Get())
        e->Won.Remove(this);
}

void ManCheer::Update() {
    const float dt = Engine::Time::UnscaledDeltaTime();
    // The distance is checked in Rest alone, so the arms stay up if she drifts away again, and a
    // wave is never replaced by a catch.
    if (pose == Pose::Rest)
        if (const GameEvents* e = events.Get()) {
            const Engine::Vector3 d = e->GetTransform()->GetPosition() - GetTransform()->GetPosition();
            if (glm::length(d) <= CatchDistance)
                pose = Pose::Catch;
        }
    float goalL = 0, goalR = 0;
    if (pose == Pose::Catch) {
        goalL = goalR = CatchAngle;
    } else if (pose == Pose::Wave) {
        waveClock += dt;
        goalL = CatchAngle;
        // The sine's factor turns waves per second into radians; with the defaults the goal swings
        // between 100 and 150 degrees.
        goalR = WaveAngle + WaveSwing * std::sin(waveClock * WaveRate * 6.2831853f);
    }
    // An exponential step covers the same share of the way in the same time at any frame rate and
    // cannot overshoot.
    const float k = 1.0f - std::exp(-Ease * dt);
    angleL += (goalL - angleL) * k;
    angleR += (goalR - angleR) * k;
    Apply();
}

void ManCheer::Apply() {
    // The arms stand out sideways and turn about their shoulders' up axis:
    // the left one raises with a growing angle, the right one mirrored.
    if (Engine::Transform* l = ArmL.Get())
        l->SetLocalRotation(restL * Engine::EulerDegrees(Engine::Vector3(0, angleL, 0)));
    if (Engine::Transform* r = ArmR.Get())
        r->SetLocalRotation(restR * Engine::EulerDegrees(Engine::Vector3(0, -angleR, 0)));
}

} // namespace Game

FF_TYPE(Game::ManCheer, "Game.ManCheer", Engine::Behaviour) {
    t.Field("ArmL", &Game::ManCheer::ArmL)
        .Field("ArmR", &Game::ManCheer::ArmR)
        .Field("events", &Game::ManCheer::events)
        .Field("CatchDistance", &Game::ManCheer::CatchDistance)
        .Field("CatchAngle", &Game::ManCheer::CatchAngle)
        .Field("WaveAngle", &Game::ManCheer::WaveAngle)
        .Field("WaveSwing", &Game::ManCheer::WaveSwing)
        .Field("WaveRate", &Game::ManCheer::WaveRate)
        .Field("Ease", &Game::ManCheer::Ease);
}
