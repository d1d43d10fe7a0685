#include "app/autoplay/ExpertPilot.hpp"

#include "app/autoplay/Finger.hpp"
#include "app/autoplay/SceneLookup.hpp"
#include "engine/render/Screen.hpp"
#include "game/level/GameManager.hpp"
#include "game/level/Layers.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/player/PlayArea.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>
#include <limits>

namespace App::Autoplay {

float BodyDistance(const Engine::Vector2& at, const Engine::Vector2& p) {
    const float z = std::clamp(p.y, at.y - 1.1f, at.y + 1.0f);
    return glm::length(Engine::Vector2(p.x - at.x, p.y - z));
}

void ExpertPilot::Begin(uint64_t) {
    hasGoal = false;
}

void ExpertPilot::Fly(Finger& finger, double) {
    const Game::GameManager* level = FindComponent<Game::GameManager>();
    const Game::ObstacleManager* thrower = FindComponent<Game::ObstacleManager>();
    const Game::PlayerMove* move = FindComponent<Game::PlayerMove>();
    const Game::PlayArea* area = move ? move->playArea.Get() : nullptr;
    Engine::GameObject* point = move ? move->ControlPoint.Get() : nullptr;
    Engine::GameObject* girl = level ? level->Girl.Get() : nullptr;
    if (!point || !girl || !thrower || !area || !point->IsActiveInHierarchy() ||
        !girl->IsActiveInHierarchy()) {
        hasGoal = false;
        finger.Release();
        return;
    }
    Sight& s = sight;
    s.threats.clear();
    s.descent.clear();
    const Engine::Vector3 c3 = point->GetTransform()->GetPosition();
    s.point = Engine::Vector2(c3.x, c3.z);
    // She hangs behind the point she follows: danger is judged where she is.
    const Engine::Vector3 g3 = girl->GetTransform()->GetPosition();
    s.girl = Engine::Vector2(g3.x, g3.z);
    const float planeY = g3.y;
    s.zone = area->World();
    s.speed = move->MoveSpeed;
    for (Engine::GameObject* r : Engine::World::Get().GetActiveScene().GetRootGameObjects()) {
        const auto* o = r->GetComponent<Game::Obstacle>();
        Game::Obstacle::Crossing crossing;
        if (!o || !r->IsActiveInHierarchy() || !o->NextCrossing(planeY, crossing))
            continue;
        if (crossing.seconds < 4)
            s.threats.push_back({Engine::Vector2(crossing.at.x, crossing.at.z), crossing.seconds,
                                 r->GetLayer() == Game::Layers::Coin()});
    }
    // Where the next throws will cross on their way down: one of the bottom
    // points is drawn for each, so the spots under the airplane stay risky
    // even before anything is thrown.
    thrower->DescentCrossings(planeY, s.descent);

    const Engine::Vector2 best = BestPoint(s);
    goal = best;
    hasGoal = true;
    DragTowards(finger, best - s.point);
}

Engine::Vector2 ExpertPilot::BestPoint(const Sight& s) const {
    // The best point of the zone: far from every crossing that comes before
    // she could leave, near coins, and not far to go.
    // Half an obstacle, half her body and a margin for the swing of her spring.
    constexpr float Reach = 2.2f;
    constexpr float CoinW = 1.5f;
    constexpr float Keep = 0.6f;
    constexpr float DescW = 2.0f;
    Engine::Vector2 best = s.point;
    float bestCost = std::numeric_limits<float>::max();
    float keptCost = std::numeric_limits<float>::max();
    const float x0 = s.zone.x + 0.1f, x1 = s.zone.x + s.zone.width - 0.1f;
    const float z0 = s.zone.y + 0.1f, z1 = s.zone.y + s.zone.height - 0.1f;
    for (float x = x0; x <= x1 + 1e-3f; x += (x1 - x0) / 14) {
        for (float z = z0; z <= z1 + 1e-3f; z += (z1 - z0) / 24) {
            const Engine::Vector2 cand(x, z);
            const float dist = glm::length(cand - s.point);
            float cost = dist * 0.15f + 0.02f * glm::length(cand);
            for (const Engine::Vector2& d : s.descent) {
                const float near = BodyDistance(cand, d);
                if (near < Reach)
                    cost += DescW * (1 - near / Reach);
            }
            for (const Threat& t : s.threats) {
                // Where she is when it crosses, on her way to the candidate.
                const float gd = glm::length(cand - s.girl);
                const float f = gd > 1e-4f ? std::min(1.0f, s.speed * t.seconds / gd) : 1.0f;
                const Engine::Vector2 at = s.girl + (cand - s.girl) * f;
                const float d = BodyDistance(at, t.at);
                const float urgency = 1.0f / (t.seconds + 0.25f);
                if (t.coin)
                    cost -= d < 1.0f ? CoinW * urgency : 0.0f;
                else if (d < Reach)
                    cost += 40.0f * (1 - d / Reach + 0.3f) * urgency;
            }
            if (cost < bestCost) {
                bestCost = cost;
                best = cand;
            }
            if (hasGoal && glm::length(cand - goal) < 0.2f)
                keptCost = std::min(keptCost, cost);
        }
    }
    // Keep the goal unless another point is clearly better: a plan that
    // changes every frame drags her across the danger it meant to avoid.
    return hasGoal && keptCost < bestCost + Keep ? goal : best;
}

void ExpertPilot::DragTowards(Finger& finger, const Engine::Vector2& go) {
    if (glm::length(go) < 0.12f) {
        finger.Release();
        return;
    }
    const Engine::Vector2 dir = glm::normalize(go);
    if (!finger.IsDown()) {
        finger.Press(Engine::Vector2(static_cast<float>(Engine::Screen::Width()) * 0.5f,
                                     static_cast<float>(Engine::Screen::Height()) * 0.45f));
        return;
    }
    // Screen right is world +x, screen up is world +z; only the direction
    // steers, so any length past a few pixels does.
    finger.MoveTo(finger.PressedAt() + dir * DragPixels);
}

} // namespace App::Autoplay
