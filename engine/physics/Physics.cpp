/*
 * Forwards the static physics settings to the current PhysicsWorld; the layer query is negated,
 * since the world answers whether two layers collide, not whether they are ignored.
 */
#include "engine/physics/Physics.hpp"

#include "engine/core/world/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"

namespace Engine {

Vector3 Physics::Gravity() {
    return PhysicsWorld::Get().Gravity();
}
void Physics::SetGravity(const Vector3& g) {
    PhysicsWorld::Get().SetGravity(g);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::Get().IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return !PhysicsWorld::Get().LayersCollide(a, b);
}

} // namespace Engine
