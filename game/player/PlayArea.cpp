#include "game/player/PlayArea.hpp"

#include "engine/core/object/GameObject.hpp"

namespace Game {

Engine::RectTransform::Rect PlayArea::World() const {
    const auto* zone = dynamic_cast<const Engine::RectTransform*>(GetTransform());
    if (!zone)
        return {};
    const Engine::RectTransform::Rect r = zone->GetRect();
    const Engine::Vector3 scale = zone->GetLossyScale();
    const Engine::Vector3 at = zone->GetPosition();
    const float w = r.width * scale.x;
    const float h = r.height * scale.y;
    return Engine::RectTransform::Rect{at.x - w / 2, at.y - h / 2, w, h};
}

} // namespace Game

FF_TYPE(Game::PlayArea, "Game.PlayArea", Engine::Behaviour) {}
