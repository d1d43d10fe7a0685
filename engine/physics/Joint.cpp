/*
 * Registers the joint types and their fields for reflection, and ties a joint's life to the
 * PhysicsWorld. Enabling adds the joint; disabling, OnDestroy and the destructor all remove it,
 * and do nothing when Find returns null.
 */
#include "engine/physics/Joint.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/detail/PhysicsInternal.hpp"

namespace Engine {

using namespace PhysicsDetail;

FF_TYPE(Joint, "Engine.Joint", Component) {
    t.Field("ConnectedBody", &Joint::ConnectedBody)
        .Field("Anchor", &Joint::Anchor)
        .Field("ConnectedAnchor", &Joint::ConnectedAnchor)
        .Field("AutoConfigureConnectedAnchor", &Joint::AutoConfigureConnectedAnchor)
        .Field("Axis", &Joint::Axis);
}

FF_TYPE(HingeJoint, "Engine.HingeJoint", Joint) {
    t.Field("UseLimits", &HingeJoint::UseLimits)
        .Field("Min", &HingeJoint::Min)
        .Field("Max", &HingeJoint::Max);
}

FF_TYPE(CharacterJoint, "Engine.CharacterJoint", Joint) {
    t.Field("SwingAxis", &CharacterJoint::SwingAxis)
        .Field("LowTwistLimit", &CharacterJoint::LowTwistLimit)
        .Field("HighTwistLimit", &CharacterJoint::HighTwistLimit)
        .Field("Swing1Limit", &CharacterJoint::Swing1Limit)
        .Field("Swing2Limit", &CharacterJoint::Swing2Limit);
}

FF_TYPE(SpringJoint, "Engine.SpringJoint", Joint) {
    t.Field("Spring", &SpringJoint::Spring)
        .Field("Damper", &SpringJoint::Damper)
        .Field("MinDistance", &SpringJoint::MinDistance)
        .Field("MaxDistance", &SpringJoint::MaxDistance);
}

// Does not look at entry first, as the collider's destructor does: entry is null for a joint that
// was added but is not connected yet, and that one must leave too.
Joint::~Joint() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

void Joint::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Joint::OnDisable() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

// Remove can run several times for one joint, here and again in the destructor, so it has to
// accept a joint it no longer holds.
void Joint::OnDestroy() {
    OnDisable();
}

} // namespace Engine
