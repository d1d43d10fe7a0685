#pragma once
#include "engine/core/object/GameObject.hpp"

namespace Game::Layers {

// The physics layers the game's objects are put on, by the names the game's
// data gives them (-1 while no layer has the name).
inline int Player() {
    return Engine::Layers::NameToLayer("Player");
}
inline int Coin() {
    return Engine::Layers::NameToLayer("Coin");
}
inline int Obstacle() {
    return Engine::Layers::NameToLayer("Obstacle");
}

} // namespace Game::Layers
