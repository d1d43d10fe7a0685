/*
 * Registers the event carrier as a component type without listed fields.
 */
#include "game/feedback/GameEvents.hpp"

FF_TYPE(Game::GameEvents, "Game.GameEvents", Engine::Behaviour) {}
