#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Engine;

namespace {

// Where each joint's two anchors are, so the gap between them can be read.
struct JointProbe {
    CharacterJoint* joint;
    Vector3 connectedLocal;
    float Gap() const {
        const Vector3 own = joint->GetTransform()->TransformPoint(joint->Anchor);
        const Vector3 other = joint->ConnectedBody->GetTransform()->TransformPoint(connectedLocal);
        return glm::distance(own, other);
    }
};

std::vector<JointProbe> Probe(GameObject* ragdoll) {
    std::vector<JointProbe> out;
    for (CharacterJoint* j : ragdoll->GetComponentsInChildren<CharacterJoint>(true))
        out.push_back({j, j->ConnectedBody->GetTransform()->InverseTransformPoint(
                              j->GetTransform()->TransformPoint(j->Anchor))});
    return out;
}

class RagdollTest : public Testing::WorldTest {};

// The menu passenger is yanked down with its spring point when the menu
// airplane flies off: every joint must hold through it.
TEST_F(RagdollTest, MenuPassengerHoldsTogetherThroughTheFlyOff) {
    ASSERT_TRUE(tw.LoadScene("Scenery"));
    GameObject* man = tw.Find("Sky/ManInMenu");
    ASSERT_NE(man, nullptr);
    const std::vector<JointProbe> probes = Probe(man);
    ASSERT_EQ(probes.size(), 9u);
    float worst = 0;
    for (int i = 0; i < 80; ++i) {
        tw.Step(1);
        if (!tw.Find("Sky/ManInMenu"))
            break;
        for (const JointProbe& p : probes)
            worst = std::max(worst, p.Gap());
    }
    EXPECT_LT(worst, 0.06f);
}

} // namespace
