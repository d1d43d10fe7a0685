// The hierarchy's sibling order through every way children come and go, and
// world poses set through a rotated, scaled chain of parents.
#include "engine/core/object/Transform.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/scene/Scene.hpp"
#include "engine/core/world/World.hpp"
#include "tests/support/TestWorld.hpp"

#include <gmock/gmock.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace Engine;
using ::testing::ElementsAre;

namespace {

// Both helpers are static and use the non-fatal EXPECT checks, so one mismatch is reported and the
// remaining children or coordinates are still compared.
class Transforms : public Testing::WorldTest {
protected:
    // Names of the children in sibling order, each checked against the index it reports.
    static std::vector<std::string> Order(const Transform* parent) {
        std::vector<std::string> names;
        for (int i = 0; i < parent->GetChildCount(); ++i) {
            Transform* c = parent->GetChild(i);
            EXPECT_EQ(c->GetSiblingIndex(), i) << c->GetGameObject()->GetName();
            names.push_back(c->GetGameObject()->GetName());
        }
        return names;
    }
    // The tolerance is absolute and applies to each axis separately. It leaves room for float
    // rounding at the coordinates used here, which go up to 100.
    static void ExpectNear(const Vector3& a, const Vector3& b) {
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        EXPECT_NEAR(a.z, b.z, 1e-4f);
    }
};

TEST_F(Transforms, SiblingOrderHoldsThroughRemovalsMovesAndDestruction) {
    GameObject* root = GameObject::Create("Root");
    Transform* r = root->GetTransform();
    // Keeps the order of creation, so an index names an object and not its present place: kids[3]
    // is D wherever D currently sits.
    std::vector<GameObject*> kids;
    for (const char* n : {"A", "B", "C", "D", "E"})
        kids.push_back(GameObject::Create(n, r)); // made under the parent directly
    ASSERT_THAT(Order(r), ElementsAre("A", "B", "C", "D", "E"));

    kids[2]->GetTransform()->SetParent(nullptr); // from the middle
    EXPECT_THAT(Order(r), ElementsAre("A", "B", "D", "E"));
    kids[4]->GetTransform()->SetParent(nullptr); // the last
    EXPECT_THAT(Order(r), ElementsAre("A", "B", "D"));
    kids[2]->GetTransform()->SetParent(r); // back, as the last
    EXPECT_THAT(Order(r), ElementsAre("A", "B", "D", "C"));

    kids[3]->GetTransform()->SetSiblingIndex(0);
    EXPECT_THAT(Order(r), ElementsAre("D", "A", "B", "C"));
    kids[3]->GetTransform()->SetAsLastSibling();
    EXPECT_THAT(Order(r), ElementsAre("A", "B", "C", "D"));
    // The index is the final place, counted with the moved child taken out: without B the list is
    // A, C, D, and inserting at 2 gives A, C, B, D.
    kids[1]->GetTransform()->SetSiblingIndex(2);
    EXPECT_THAT(Order(r), ElementsAre("A", "C", "B", "D"));

    // Takes effect at once, so the remaining siblings must already have closed the gap without a
    // frame being stepped.
    DestroyImmediate(kids[2]);
    EXPECT_THAT(Order(r), ElementsAre("A", "B", "D"));
    kids[0]->GetTransform()->SetParent(nullptr);
    EXPECT_THAT(Order(r), ElementsAre("B", "D"));

    // Clones of a hierarchy keep the order too.
    GameObject* copy = Instantiate(root);
    EXPECT_THAT(Order(copy->GetTransform()), ElementsAre("B", "D"));
    // Detaches a child of the clone, which must renumber the clone's own list.
    copy->GetTransform()->GetChild(0)->SetParent(nullptr);
    EXPECT_THAT(Order(copy->GetTransform()), ElementsAre("D"));
}

TEST_F(Transforms, RootOrderOfASceneHoldsThroughRemovalsAndMoves) {
    std::vector<GameObject*> roots;
    for (const char* n : {"R0", "R1", "R2", "R3", "R4"})
        roots.push_back(GameObject::Create(n));
    auto order = [&] {
        std::vector<std::string> names;
        const Scene scene = roots[0]->GetScene();
        for (GameObject* g : scene.GetRootGameObjects()) {
            // The scene may hold roots that this test did not make. They are skipped here, so this
            // list shows relative order, while `place` reports the real index among all roots.
            if (std::find(roots.begin(), roots.end(), g) == roots.end())
                continue;
            names.push_back(g->GetName());
        }
        return names;
    };
    auto place = [](GameObject* g) { return g->GetTransform()->GetSiblingIndex(); };
    // All later places are relative to this one, so the checks hold however many roots came before
    // R0.
    const int first = place(roots[0]);
    roots[1]->GetTransform()->SetParent(roots[4]->GetTransform()); // a root from the middle
    EXPECT_THAT(order(), ElementsAre("R0", "R2", "R3", "R4"));
    // R1 left the list, so R2 moved up from first + 2 to first + 1 and R4 from first + 4 to first
    // + 3.
    EXPECT_EQ(place(roots[2]), first + 1);
    EXPECT_EQ(place(roots[4]), first + 3);
    roots[1]->GetTransform()->SetParent(nullptr); // back as the newest root
    EXPECT_EQ(place(roots[1]), first + 4);
    roots[3]->GetTransform()->SetAsFirstSibling();
    EXPECT_EQ(place(roots[3]), 0);
    // R3 went from behind R0 to the very front, which pushes R0 back by one.
    EXPECT_EQ(place(roots[0]), first + 1);
    DestroyImmediate(roots[0]);
    // The destroyed object must leave the vector before `order` runs again, since that lambda
    // reaches the scene through roots[0]. From here on roots[0] is R1.
    roots.erase(roots.begin());
    EXPECT_THAT(order(), ElementsAre("R3", "R2", "R4", "R1"));
    for (GameObject* g : roots)
        EXPECT_EQ(roots[0]->GetScene().GetRootGameObjects()[static_cast<size_t>(place(g))], g);
}

// Rotations combined with uneven scales in two parents make the order of operations matter, so a
// step applied in the wrong order would miss the targets.
TEST_F(Transforms, WorldPositionsThroughARotatedScaledChain) {
    GameObject* a = GameObject::Create("A");
    a->GetTransform()->SetLocalPosition({3, -2, 5});
    a->GetTransform()->SetLocalEulerAngles({10, 70, -30});
    a->GetTransform()->SetLocalScale({2, 0.5f, 3});
    GameObject* b = GameObject::Create("B", a->GetTransform());
    b->GetTransform()->SetLocalPosition({1, 4, -2});
    b->GetTransform()->SetLocalEulerAngles({-45, 15, 80});
    b->GetTransform()->SetLocalScale({0.25f, 4, 1.5f});
    GameObject* c = GameObject::Create("C", b->GetTransform());
    Transform* t = c->GetTransform();

    for (const Vector3 target : {Vector3(0, 0, 0), Vector3(10, -7, 3.5f), Vector3(-100, 50, 20)}) {
        t->SetPosition(target);
        ExpectNear(t->GetPosition(), target);
        // Checks the stored local position against the parent's own conversions in both
        // directions, so setting a position and converting a point must agree.
        ExpectNear(b->GetTransform()->InverseTransformPoint(target), t->GetLocalPosition());
        ExpectNear(b->GetTransform()->TransformPoint(t->GetLocalPosition()), target);
    }
    // Keeping the world pose while moving under another parent.
    t->SetPosition({4, 4, 4});
    t->SetParent(a->GetTransform(), true);
    ExpectNear(t->GetPosition(), {4, 4, 4});
    // An axis squashed to nothing maps to 0 instead of infinity.
    b->GetTransform()->SetLocalScale({1, 0, 1});
    // Passing false keeps the local pose instead of the world pose, so the object may jump; the
    // next line sets its position anyway.
    t->SetParent(b->GetTransform(), false);
    t->SetPosition({1, 2, 3});
    // Compared exactly and not within a tolerance: with a scale of 0 on y no local value can reach
    // the target, and the result must be a plain zero.
    EXPECT_EQ(t->GetLocalPosition().y, 0.0f);
}

} // namespace
