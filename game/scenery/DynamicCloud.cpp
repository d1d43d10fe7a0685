/*
 * Keeps clouds moving upward without end by reusing a fixed set of sprites. DynamicCloud builds
 * its column once in Start by cloning a template, and Update then only moves those clones and
 * sends them back down. StaticCloud moves its own object between two heights and draws new values
 * at each wrap. Both scale their steps by delta time, so the rise does not depend on the frame
 * rate.
 */
#include "game/scenery/DynamicCloud.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"

namespace Game {

void DynamicCloud::Start() {
    Engine::SpriteRenderer* cloud = Cloud.Get();
    Engine::Transform* top = TopPoint.Get();
    Engine::Transform* bottom = BottomPoint.Get();
    if (!cloud || !top || !bottom)
        return;
    const float d = glm::distance(top->GetPosition(), bottom->GetPosition());
    // The gap divides the full distance by the count: points 100 apart with 4 clouds give 25, so
    // clones stand at 0, 25, 50 and 75. The top slot stays empty because a cloud passing it
    // reappears at the bottom.
    interSpaceCloud = CloudCount > 0 ? d / static_cast<float>(CloudCount) : 0.0f;
    distBetweenTopAndBottom = d;
    const Engine::Quaternion rotation = cloud->GetTransform()->GetRotation();
    for (int i = 0; i < CloudCount; ++i) {
        const Engine::Vector3 at =
            bottom->GetPosition() + Engine::Vector3(0, 1, 0) * interSpaceCloud * static_cast<float>(i);
        Engine::SpriteRenderer* clone = Engine::Instantiate(cloud, at, rotation, GetTransform());
        listOfCloud.emplace_back(clone);
    }
    // Hidden only after the loop has copied it; with a count of 0 it is hidden all the same.
    cloud->GetGameObject()->SetActive(false);
}

void DynamicCloud::Update() {
    Engine::Transform* top = TopPoint.Get();
    Engine::Transform* bottom = BottomPoint.Get();
    if (!top || !bottom)
        return;
    const float dt = Engine::Time::DeltaTime();
    for (auto& ref : listOfCloud) {
        Engine::SpriteRenderer* cloud = ref.Get();
        if (!cloud)
            continue;
        Engine::Transform* t = cloud->GetTransform();
        if (t->GetPosition().y > top->GetPosition().y) {
            // The overshoot past the top is dropped, and the step below still applies in this
            // frame.
            t->SetPosition(bottom->GetPosition());
            cloud->FlipY = Engine::Random::Range(0, 2) == 1;
        }
        t->Translate(Engine::Vector3(0, 1, 0) * dt * Speed, true);
    }
}

void StaticCloud::Start() {
    currentSpeed = Engine::Random::Range(minSpeed, maxSpeed);
    startRotation = GetTransform()->GetRotation();
}

void StaticCloud::Update() {
    Engine::Transform* t = GetTransform();
    if (t->GetPosition().y > maxHight) {
        Engine::Vector3 p = t->GetPosition();
        p.y = minHight;
        t->SetPosition(p);
        currentSpeed = Engine::Random::Range(minSpeed, maxSpeed);
        const float turn = Engine::Random::Range(0.0f, 360.0f);
        // Built on the starting rotation, not the current one, so turns never add up over many
        // wraps.
        t->SetRotation(startRotation * glm::angleAxis(glm::radians(turn), Engine::Vector3(0, 0, 1)));
    }
    t->Translate(Engine::Vector3(0, 1, 0) * currentSpeed * Engine::Time::DeltaTime(), true);
}

} // namespace Game

FF_TYPE(Game::DynamicCloud, "Game.DynamicCloud", Engine::Behaviour) {
    t.Field("Cloud", &Game::DynamicCloud::Cloud)
        .Field("CloudCount", &Game::DynamicCloud::CloudCount)
        .Range(0, 1000)
        .Field("Speed", &Game::DynamicCloud::Speed)
        .Field("TopPoint", &Game::DynamicCloud::TopPoint)
        .Field("BottomPoint", &Game::DynamicCloud::BottomPoint);
}

FF_TYPE(Game::StaticCloud, "Game.StaticCloud", Engine::Behaviour) {
    t.Field("maxHight", &Game::StaticCloud::maxHight)
        .Field("minHight", &Game::StaticCloud::minHight)
        .Field("maxSpeed", &Game::StaticCloud::maxSpeed)
        .Field("minSpeed", &Game::StaticCloud::minSpeed);
}
