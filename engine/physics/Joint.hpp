#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/core/object/Object.hpp"
#include "engine/physics/Physics.hpp"

namespace Engine {

class Rigidbody;

namespace PhysicsDetail {
struct JointEntry;
}

// Ties the body of its own object to `ConnectedBody`, or to a fixed point of
// the world when none. Anchors are in the local space of each object; with
// AutoConfigureConnectedAnchor the connected anchor is taken where the own
// anchor is when the joint starts.
class Joint : public Component {
    FF_OBJECT(Joint)
public:
    Joint() = default;
    ~Joint() override;

    Ref<Rigidbody> ConnectedBody;
    Vector3 Anchor{0, 0, 0};
    Vector3 ConnectedAnchor{0, 0, 0};
    bool AutoConfigureConnectedAnchor = true;
    // The main axis (hinge axis, twist axis), in the object's local space.
    Vector3 Axis{1, 0, 0};

    bool IsConnected() const { return entry != nullptr; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsDetail::JointEntry* entry = nullptr;
};

// Rotation about `Axis` only, optionally within [Min, Max] degrees.
class HingeJoint : public Joint {
    FF_OBJECT(HingeJoint)
public:
    bool UseLimits = false;
    float Min = -45;
    float Max = 45;
};

// A ball joint with limits, for ragdoll limbs: twist about `Axis` within
// [LowTwistLimit, HighTwistLimit], swing about `SwingAxis` up to Swing1Limit
// and about the third axis up to Swing2Limit (degrees).
class CharacterJoint : public Joint {
    FF_OBJECT(CharacterJoint)
public:
    Vector3 SwingAxis{0, 1, 0};
    float LowTwistLimit = -20;
    float HighTwistLimit = 70;
    float Swing1Limit = 40;
    float Swing2Limit = 40;
};

// A spring pulling the two anchors together once they are further apart than
// MaxDistance (and apart once nearer than MinDistance), with damping along the
// line between them. The connected side may be a kinematic body moved by code.
class SpringJoint : public Joint {
    FF_OBJECT(SpringJoint)
public:
    float Spring = 10;
    float Damper = 0.2f;
    float MinDistance = 0;
    float MaxDistance = 0;
};

} // namespace Engine
