/*
 * Picks a random target among the listed points, falling back to this object's own position when
 * the list is empty or the chosen reference yields nothing.
 */
#include "game/obstacles/WayLine.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"

namespace Game {

Engine::Vector3 WayLine::GetRandomPoint() const {
    if (Lines.empty()) {
        Engine::Log::Error("{0}: the way line has no points", GetGameObject()->GetName());
        return GetTransform()->GetPosition();
    }
    // Relies on Range leaving out its upper bound: three points must give 0, 1 or 2.
    const int i = Engine::Random::Range(0, static_cast<int>(Lines.size()));
    const Engine::Transform* t = Lines[static_cast<size_t>(i)].Get();
    return t ? t->GetPosition() : GetTransform()->GetPosition();
}

} // namespace Game

FF_TYPE(Game::WayLine, "Game.WayLine", Engine::Behaviour) {
    t.Field("Lines", &Game::WayLine::Lines);
}
