#pragma once
#include "game/feedback/GameEvents.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"

namespace Game {

// The man waiting on the landing pad: he raises both arms to catch her as she
// comes close, and waves once she has landed. Runs on unscaled time, so he
// waves on over the result screen that stops the game.
class ManCheer : public Engine::Behaviour {
    FF_OBJECT(ManCheer)
public:
    enum class Pose { Rest = 0, Catch = 1, Wave = 2 };

    // Scene settings.
    Engine::Ref<Engine::Transform> ArmL;
    Engine::Ref<Engine::Transform> ArmR;
    Engine::Ref<GameEvents> events;
    // He reaches up once she is this close (world units).
    float CatchDistance = 9;
    // How far each arm turns up from where it starts (degrees about the
    // shoulder's up axis) in each pose.
    float CatchAngle = 105;
    float WaveAngle = 125;
    float WaveSwing = 25;
    // Waves per second, and how fast an arm reaches a new pose (1/s).
    float WaveRate = 2.2f;
    float Ease = 10;

    Pose CurrentPose() const { return pose; }
    // The angle of each arm now (left, right), raised positive.
    float ArmAngleL() const { return angleL; }
    float ArmAngleR() const { return angleR; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Apply();

    Engine::Quaternion restL{1, 0, 0, 0}, restR{1, 0, 0, 0};
    float angleL = 0, angleR = 0;
    float waveClock = 0;
    Pose pose = Pose::Rest;
};

} // namespace Game

FF_ENUM(Game::ManCheer::Pose, "Game.ManCheer.Pose", {"Rest", 0}, {"Catch", 1}, {"Wave", 2})
