#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <vector>

namespace Game {

// A column of cloud sprites rising from the bottom point to the top point and
// starting again at the bottom, which makes the camera seem to fall.
class DynamicCloud : public Engine::Behaviour {
    FF_OBJECT(DynamicCloud)
public:
    Engine::Ref<Engine::SpriteRenderer> Cloud;
    int CloudCount = 0;
    float Speed = 1;
    Engine::Ref<Engine::Transform> TopPoint;
    Engine::Ref<Engine::Transform> BottomPoint;

    const std::vector<Engine::Ref<Engine::SpriteRenderer>>& Clouds() const { return listOfCloud; }
    float InterSpace() const { return interSpaceCloud; }

protected:
    void Start() override;
    void Update() override;

private:
    std::vector<Engine::Ref<Engine::SpriteRenderer>> listOfCloud;
    float interSpaceCloud = 0;
    float distBetweenTopAndBottom = 0;
};

// A free cloud that rises at its own speed and, above its top height, starts
// again at its bottom height with a new speed and a new turn. The turn is about
// the sprite's own normal only: a flat sprite turned any other way shows its
// edge to the camera.
class StaticCloud : public Engine::Behaviour {
    FF_OBJECT(StaticCloud)
public:
    float maxHight = 1000;
    float minHight = -1000;
    float maxSpeed = 300;
    float minSpeed = 100;

    float CurrentSpeed() const { return currentSpeed; }

protected:
    void Start() override;
    void Update() override;

private:
    float currentSpeed = 0;
    Engine::Quaternion startRotation{1, 0, 0, 0};
};

} // namespace Game
