// Bodies and colliders switched off and on again (pooled objects): they leave
// the simulation, keep what they can reuse, and come back exactly as new ones.
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/AsanPoison.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/detail/BulletMemory.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

using namespace Engine;

namespace ParkingTests {

class Counter : public Behaviour {
    FF_OBJECT(Counter)
public:
    int entered = 0;
    void OnTriggerEnter(Collider&) override { ++entered; }
};

} // namespace ParkingTests

FF_TYPE(ParkingTests::Counter, "ParkingTests.Counter", Engine::Behaviour) {}

namespace {

using ParkingTests::Counter;
constexpr float kStep = 0.02f;

struct Pose {
    Vector3 p;
    Quaternion q;
    bool operator==(const Pose& o) const { return p == o.p && q == o.q; }
};

class ParkingTest : public Testing::WorldTest {
protected:
    void SetUp() override {
        mesh = Mesh::Box({1, 1, 1});
        GameObject* g = GameObject::Create("Ground");
        g->GetTransform()->SetPosition({0, -0.5f, 0});
        g->AddComponent<BoxCollider>()->Size = {20, 1, 20};
    }
    void Steps(int n) { tw.Step(n, kStep); }

    // A tumbling box, as thrown objects are: a convex hull with drag and a spin.
    GameObject* Box(const std::string& name) {
        GameObject* b = GameObject::Create(name);
        auto* mc = b->AddComponent<MeshCollider>();
        mc->Mesh = Ref<Mesh>(mesh.get());
        mc->Convex = true;
        auto* rb = b->AddComponent<Rigidbody>();
        rb->Mass = 2;
        rb->Drag = 1;
        rb->AngularDrag = 0.5f;
        return b;
    }

    // Drops the box from a fixed pose with a push and records its poses.
    std::vector<Pose> Fall(GameObject* b, int steps) {
        b->GetTransform()->SetPositionAndRotation({0.3f, 3, -0.2f}, Quaternion(1, 0, 0, 0));
        std::vector<Pose> out;
        for (int i = 0; i < steps; ++i) {
            auto* rb = b->GetComponent<Rigidbody>();
            if (i < 5)
                rb->AddTorque({1, 0.5f, -2}, ForceMode::Force);
            if (i == 0)
                rb->AddForce({30, 0, 10}, ForceMode::Force);
            Steps(1);
            out.push_back({b->GetTransform()->GetPosition(), b->GetTransform()->GetRotation()});
        }
        return out;
    }

    std::unique_ptr<Mesh> mesh;
};

TEST_F(ParkingTest, ABodySwitchedOffAndOnMovesExactlyAsANewOne) {
    GameObject* first = Box("First");
    const std::vector<Pose> fresh = Fall(first, 90);
    DestroyImmediate(first);
    Steps(1);

    GameObject* reused = Box("Reused");
    Fall(reused, 40); // moving and spinning when switched off
    reused->SetActive(false);
    auto& pw = PhysicsWorld::Get();
    EXPECT_EQ(pw.BodyCount(), 0u);
    EXPECT_EQ(pw.ParkedBodyCount(), 1u);
    EXPECT_EQ(pw.ParkedColliderCount(), 1u);
    auto* rb = reused->GetComponent<Rigidbody>();
    EXPECT_FALSE(rb->IsSimulated());
    EXPECT_EQ(rb->GetVelocity(), Vector3(0)) << "a parked body reads as a new one";
    EXPECT_EQ(rb->GetAngularVelocity(), Vector3(0));
    Steps(3);
    reused->SetActive(true);
    EXPECT_EQ(pw.BodyCount(), 1u);
    EXPECT_EQ(pw.ParkedBodyCount(), 0u);
    const std::vector<Pose> again = Fall(reused, 90);
    ASSERT_EQ(again.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i)
        ASSERT_TRUE(again[i] == fresh[i]) << "step " << i;
}

TEST_F(ParkingTest, SwitchingOnAndOffAgainAndAgainMakesNoNewSimulationMemory) {
    GameObject* b = Box("Box");
    Fall(b, 20);
    // The physics library's blocks come back for reuse: after the first round
    // trips, further ones take nothing new from the heap.
    for (int i = 0; i < 3; ++i) {
        b->SetActive(false);
        b->SetActive(true);
        Fall(b, 20);
    }
    const size_t issued = PhysicsDetail::BulletMemory().issued;
    for (int i = 0; i < 20; ++i) {
        b->SetActive(false);
        Steps(1);
        b->SetActive(true);
        Fall(b, 20);
    }
    EXPECT_EQ(PhysicsDetail::BulletMemory().issued, issued);
}

TEST_F(ParkingTest, ParkedPartsMayBeDestroyedAndComeBackInTheirNewOrder) {
    auto& pw = PhysicsWorld::Get();
    GameObject* a = Box("A");
    GameObject* b = Box("B");
    Steps(1);
    a->SetActive(false);
    b->SetActive(false);
    EXPECT_EQ(pw.ParkedBodyCount(), 2u);
    // Destroyed while parked: gone from the parked lists.
    DestroyImmediate(b);
    EXPECT_EQ(pw.ParkedBodyCount(), 1u);
    EXPECT_EQ(pw.ParkedColliderCount(), 1u);
    // A collider switched off by itself parks; its body stays.
    a->SetActive(true);
    auto* mc = a->GetComponent<MeshCollider>();
    mc->SetEnabled(false);
    EXPECT_EQ(pw.ColliderCount(), 1u) << "the ground's";
    EXPECT_EQ(pw.ParkedColliderCount(), 1u);
    EXPECT_EQ(pw.BodyCount(), 1u);
    Steps(2);
    mc->SetEnabled(true);
    Steps(2);
    EXPECT_EQ(pw.ColliderCount(), 2u);
    EXPECT_EQ(mc->AttachedRigidbody(), a->GetComponent<Rigidbody>());
    // A collider's body parked and destroyed while the collider stays: it is static then.
    GameObject* holder = Box("Holder");
    GameObject* part = GameObject::Create("Part", holder->GetTransform());
    part->AddComponent<SphereCollider>()->Radius = 0.2f;
    Steps(1);
    EXPECT_NE(part->GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);
    holder->SetActive(false);
    DestroyImmediate(holder->GetComponent<Rigidbody>());
    holder->SetActive(true);
    Steps(1);
    EXPECT_EQ(part->GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr);
    EXPECT_EQ(pw.ParkedBodyCount(), 0u);
}

TEST_F(ParkingTest, AParkedTriggerReportsItsOverlapsAnewWhenBack) {
    Physics::SetGravity({0, 0, 0});
    GameObject* zone = GameObject::Create("Zone");
    auto* box = zone->AddComponent<BoxCollider>();
    box->Size = {2, 2, 2};
    box->IsTrigger = true;
    auto* counter = zone->AddComponent<Counter>();
    GameObject* b = Box("Box");
    b->GetComponent<Rigidbody>()->IsKinematic = true;
    b->GetTransform()->SetPosition({0, 0.2f, 0});
    Steps(3);
    EXPECT_EQ(counter->entered, 1);
    zone->SetActive(false);
    Steps(3);
    zone->SetActive(true);
    Steps(3);
    EXPECT_EQ(counter->entered, 2) << "the overlap is new again";
    EXPECT_EQ(PhysicsWorld::Get().OverlapCount(), 1u);
}

TEST_F(ParkingTest, AJointToAParkedBodyLetsGoAndHoldsAgainWhenItIsBack) {
    Physics::SetGravity({0, 0, 0});
    GameObject* anchor = Box("Anchor");
    anchor->GetComponent<Rigidbody>()->IsKinematic = true;
    anchor->GetTransform()->SetPosition({0, 5, 0});
    GameObject* hanging = Box("Hanging");
    hanging->GetTransform()->SetPosition({0, 3, 0});
    auto* joint = hanging->AddComponent<HingeJoint>();
    joint->ConnectedBody = Ref<Rigidbody>(anchor->GetComponent<Rigidbody>());
    Steps(2);
    auto& pw = PhysicsWorld::Get();
    EXPECT_EQ(pw.JointCount(), 1u);
    anchor->SetActive(false);
    Steps(1);
    EXPECT_EQ(pw.JointCount(), 0u);
    anchor->SetActive(true);
    Steps(2);
    EXPECT_EQ(pw.JointCount(), 1u);
}

TEST(BulletMemoryTest, BlocksAreAlignedAndReusedBySize) {
    using namespace PhysicsDetail;
    struct Case {
        size_t size;
        int alignment;
    };
    const Case cases[] = {{1, 16},     {16, 16},    {17, 16},     {200, 16}, {257, 16}, {4000, 16},
                          {16384, 16}, {16385, 16}, {100000, 16}, {48, 64},  {48, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        void* p = BulletAllocate(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(c.alignment), 0u);
        std::memset(p, 0xab, c.size); // the whole block is writable
        BulletFree(p);
        // A kept size comes back as the same block; the others are blocks of their own.
        void* q = BulletAllocate(c.size, c.alignment);
        if (c.size <= 16384 && c.alignment <= 16) {
            EXPECT_EQ(q, p);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % static_cast<uintptr_t>(c.alignment), 0u);
        BulletFree(q);
    }
    BulletFree(nullptr);
    // Sizes of one class share blocks; a larger class does not hand out a smaller block.
    void* a = BulletAllocate(20, 16);
    BulletFree(a);
    void* b = BulletAllocate(32, 16);
    EXPECT_EQ(b, a);
    void* c = BulletAllocate(40, 16);
    EXPECT_NE(c, b);
    BulletFree(b);
    BulletFree(c);
}

#ifdef FF_ASAN
// A kept block is out of bounds until handed out again (but for its first
// word, the link to the next one): a use after free in the physics library
// still shows under the address sanitizer.
TEST(BulletMemoryTest, AKeptBlockIsPoisonedUntilHandedOutAgain) {
    using namespace PhysicsDetail;
    auto* p = static_cast<char*>(BulletAllocate(100, 16));
    BulletFree(p);
    EXPECT_TRUE(__asan_address_is_poisoned(p + sizeof(void*)));
    EXPECT_TRUE(__asan_address_is_poisoned(p + 99));
    auto* q = static_cast<char*>(BulletAllocate(100, 16));
    ASSERT_EQ(q, p);
    EXPECT_FALSE(__asan_address_is_poisoned(q + sizeof(void*)));
    EXPECT_FALSE(__asan_address_is_poisoned(q + 99));
    BulletFree(q);
}
#endif

} // namespace
