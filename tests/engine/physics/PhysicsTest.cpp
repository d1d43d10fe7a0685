/*
 * Runs small scenes through the physics simulation and checks where bodies end up, how fast they
 * move and which trigger contacts are reported. The fixture's helpers build ground, balls and
 * trigger boxes without advancing time, so a test can still alter them before its first step.
 * Steps then drives the world by whole fixed steps, and the results are read back from transforms,
 * rigidbodies and the world's counters. Expected values come mostly from hand formulas, with
 * tolerances for stepwise integration and contact softness. Probe records trigger contacts by
 * name, in order of arrival.
 */
#include "engine/physics/Physics.hpp"
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "tests/support/TestWorld.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace PhysicsTests {

// Writes down every trigger contact its object hears of.
class Probe : public Behaviour {
    FF_OBJECT(Probe)
public:
    std::vector<std::string> entered;
    // Optional reaction to a contact; while it is empty the probe just records.
    std::function<void(Collider&)> onEnter;
    void OnTriggerEnter(Collider& other) override {
        // The name is copied before the callback runs, because the callback may destroy the other
        // object and take its name with it.
        entered.push_back(other.GetGameObject()->GetName());
        if (onEnter)
            onEnter(other);
    }
};

} // namespace PhysicsTests

FF_TYPE(PhysicsTests::Probe, "PhysicsTests.Probe", Engine::Behaviour) {}

namespace {

using PhysicsTests::Probe;
// Seconds per step, so 50 steps make one second in the counts below.
constexpr float kStep = 0.02f;

class PhysicsTest : public Testing::WorldTest {
protected:
    // One frame per fixed step keeps the arithmetic exact.
    void Steps(int n) { tw.Step(n, kStep); }

    // The top face lies at y = 0 because the box is 1 high and centred at -0.5. A size with
    // another height would move that face and upset the resting heights the tests expect.
    GameObject* Ground(Vector3 size = {20, 1, 20}) {
        GameObject* g = GameObject::Create("Ground");
        g->GetTransform()->SetPosition({0, -0.5f, 0});
        g->AddComponent<BoxCollider>()->Size = size;
        return g;
    }
    // A ball at rest on Ground has its centre at y = radius, which is where expected heights such
    // as 0.5 come from.
    GameObject* Ball(const std::string& name, Vector3 at, float radius = 0.5f, float mass = 1) {
        GameObject* b = GameObject::Create(name);
        b->GetTransform()->SetPosition(at);
        b->AddComponent<SphereCollider>()->Radius = radius;
        auto* rb = b->AddComponent<Rigidbody>();
        rb->Mass = mass;
        return b;
    }
    // The zone gets no Rigidbody, so it stays where it is placed and does not add to the world's
    // body count.
    GameObject* TriggerBox(const std::string& name, Vector3 at, Vector3 size) {
        GameObject* t = GameObject::Create(name);
        t->GetTransform()->SetPosition(at);
        auto* c = t->AddComponent<BoxCollider>();
        c->Size = size;
        c->IsTrigger = true;
        return t;
    }
};

TEST_F(PhysicsTest, BodyFallsUnderGravityAndRestsOnStaticBox) {
    Ground();
    GameObject* ball = Ball("Ball", {0, 5, 0});
    Steps(25); // 0.5 s of free fall: 5 - g t^2 / 2
    // The formula gives 5 - 1.226 = 3.774. Adding up 25 separate steps, with velocity updated
    // before position, falls about 0.05 further, which the tolerance has to cover.
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 5 - 0.5f * 9.81f * 0.25f, 0.15f);
    EXPECT_LT(ball->GetComponent<Rigidbody>()->GetVelocity().y, -4.0f);
    // Falling the 4.5 units to rest height takes a little under a second, so by 3.5 s in total the
    // ball has had time to settle.
    Steps(150);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(ball->GetComponent<Rigidbody>()->GetVelocity()), 0.0f, 0.05f);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().x, 0.0f, 1e-3f);
    // Ball and ground are the sole colliders, so resting contact must show up as exactly one pair.
    EXPECT_EQ(PhysicsWorld::Get().ContactPairCount(), 1u);
}

TEST_F(PhysicsTest, ConvexMeshColliderRestsOnStaticTriangleMesh) {
    // These locals keep hold of both meshes until the test ends; the colliders are handed
    // references made from the raw pointers, so the locals must not go out of scope before the
    // last step.
    auto groundMesh = Mesh::Box({20, 1, 20});
    auto cube = Mesh::Box({1, 1, 1});
    GameObject* ground = GameObject::Create("Ground");
    ground->GetTransform()->SetPosition({0, -0.5f, 0});
    ground->AddComponent<MeshCollider>()->Mesh = Ref<Mesh>(groundMesh.get());
    GameObject* box = GameObject::Create("Crate");
    box->GetTransform()->SetPosition({0, 3, 0});
    auto* mc = box->AddComponent<MeshCollider>();
    mc->Mesh = Ref<Mesh>(cube.get());
    // The moving crate is simulated as a convex hull, while the ground keeps the collider's
    // default and has no body.
    mc->Convex = true;
    box->AddComponent<Rigidbody>();
    Steps(200);
    // The hull's margin lies outside the mesh.
    EXPECT_NEAR(box->GetTransform()->GetPosition().y, 0.5f, 0.08f);
    EXPECT_EQ(mc->AttachedRigidbody(), box->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, ForcesAndImpulsesChangeVelocityByTheExpectedAmount) {
    struct Case {
        ForceMode mode;
        Vector3 push;
        Vector3 expected; // after one step, mass 2
    };
    // With mass 2 and a 0.02 s step, Force gives 10 / 2 * 0.02 = 0.1 and Acceleration gives 10 *
    // 0.02 = 0.2, ignoring mass. Impulse gives 4 / 2 = 2 without the step length, and
    // VelocityChange is taken as it stands. Each push uses its own axis, so a leak into another
    // one shows.
    const Case cases[] = {
        {ForceMode::Force, {10, 0, 0}, {10 / 2.0f * kStep, 0, 0}},
        {ForceMode::Acceleration, {0, 10, 0}, {0, 10 * kStep, 0}},
        {ForceMode::Impulse, {0, 0, 4}, {0, 0, 2}},
        {ForceMode::VelocityChange, {3, 0, 0}, {3, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        GameObject* ball = Ball("Ball", {0, 0, 0}, 0.5f, 2);
        auto* rb = ball->GetComponent<Rigidbody>();
        rb->UseGravity = false;
        // A step without any push comes first, so the velocity read later is due to the push
        // alone.
        Steps(1);
        rb->AddForce(c.push, c.mode);
        Steps(1);
        const Vector3 v = rb->GetVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
        // A continuous force lasts one step only.
        Steps(1);
        // This also relies on a ball whose Drag was left alone losing no noticeable speed in a
        // step.
        EXPECT_NEAR(glm::length(rb->GetVelocity() - v), 0.0f, 1e-4f);
        // The next case puts its ball at the same spot, so this one must be gone at once or the
        // two would overlap and push each other.
        DestroyImmediate(ball);
    }
}

TEST_F(PhysicsTest, TorquesChangeAngularVelocityThroughTheInertia) {
    GameObject* ball = Ball("Ball", {0, 0, 0}, 0.5f, 2);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->UseGravity = false;
    // Angular drag would take a share of the spin in each step and spoil the exact figures below.
    rb->AngularDrag = 0;
    Steps(1);
    // A solid sphere: 2/5 m r^2.
    EXPECT_NEAR(rb->InertiaTensor().x, 0.4f * 2 * 0.25f, 1e-4f);
    // The inertia is 0.4 * 2 * 0.25 = 0.2, so a torque of 1 for one step gives 1 / 0.2 * 0.02 =
    // 0.1 rad/s.
    rb->AddTorque({0, 1, 0}, ForceMode::Force);
    Steps(1);
    EXPECT_NEAR(rb->GetAngularVelocity().y, 1 / 0.2f * kStep, 1e-3f);
    // An impulse skips the step length: 0.1 / 0.2 = 0.5 rad/s about Z. The spin about Y does not
    // disturb it, since a sphere has the same inertia about every axis.
    rb->AddTorque({0, 0, 0.1f}, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(rb->GetAngularVelocity().z, 0.1f / 0.2f, 1e-3f);
    // The spin is capped.
    rb->AddTorque({0, 100, 0}, ForceMode::VelocityChange);
    Steps(1);
    // The cap is checked on the length of the whole vector, because the earlier spin about Z is
    // still part of it.
    EXPECT_NEAR(glm::length(rb->GetAngularVelocity()), rb->MaxAngularVelocity, 1e-3f);
}

TEST_F(PhysicsTest, DragSlowsByTheStepFormula) {
    GameObject* ball = Ball("Ball", {0, 0, 0}, 0.5f, 1);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->UseGravity = false;
    rb->Drag = 1;
    rb->SetVelocity({10, 0, 0});
    Steps(1);
    // 10 / 1.02 is 9.804. The tolerance is tight enough to tell this formula from 10 * (1 - 0.02)
    // = 9.8 and from exponential decay, which gives 9.802.
    EXPECT_NEAR(rb->GetVelocity().x, 10 / (1 + kStep), 1e-3f);
}

TEST_F(PhysicsTest, TimeScaleZeroFreezesBodies) {
    GameObject* ball = Ball("Ball", {0, 10, 0});
    Steps(10);
    const Vector3 at = ball->GetTransform()->GetPosition();
    // An unchanged count later shows that no step ran at all, which a still ball alone would not
    // prove, since steps of zero length would leave it in place too.
    const int64_t steps = PhysicsWorld::Get().StepCount();
    Time::SetTimeScale(0);
    tw.Step(60);
    EXPECT_EQ(ball->GetTransform()->GetPosition(), at);
    EXPECT_EQ(PhysicsWorld::Get().StepCount(), steps);
    // The scale is global state, so it has to be restored before the ball can fall again.
    Time::SetTimeScale(1);
    Steps(5);
    EXPECT_LT(ball->GetTransform()->GetPosition().y, at.y);
}

TEST_F(PhysicsTest, ScriptMovedKinematicBodyPushesDynamicBody) {
    Physics::SetGravity({0, 0, 0});
    GameObject* ball = Ball("Ball", {0, 0, 0});
    GameObject* pusher = GameObject::Create("Pusher");
    pusher->GetTransform()->SetPosition({-2, 0, 0});
    pusher->AddComponent<BoxCollider>();
    pusher->AddComponent<Rigidbody>()->IsKinematic = true;
    // Forty moves of 0.05 carry the pusher from x = -2 to 0. Stepping after each move lets the
    // simulation see a steady 0.05 / 0.02 = 2.5 units per second instead of one jump.
    for (int i = 0; i < 40; ++i) {
        pusher->GetTransform()->Translate({0.05f, 0, 0}, true); // 2.5 units per second
        Steps(1);
    }
    EXPECT_NEAR(pusher->GetTransform()->GetPosition().x, 0.0f, 1e-4f); // kinematic: never pulled back
    EXPECT_GT(ball->GetTransform()->GetPosition().x, 0.5f);
    EXPECT_GT(ball->GetComponent<Rigidbody>()->GetVelocity().x, 1.0f);
}

TEST_F(PhysicsTest, ScriptMovedDynamicBodyIsTeleported) {
    GameObject* ball = Ball("Ball", {0, 0, 0});
    // Even one step of gravity would shift the ball by about 0.004, far beyond the 1e-4 allowed
    // below.
    ball->GetComponent<Rigidbody>()->UseGravity = false;
    Steps(2);
    ball->GetTransform()->SetPosition({5, 6, 7});
    // The step would write the old simulated pose back over the transform if the scripted move had
    // not been passed on to the body first.
    Steps(1);
    EXPECT_NEAR(glm::length(ball->GetTransform()->GetPosition() - Vector3(5, 6, 7)), 0.0f, 1e-4f);
}

TEST_F(PhysicsTest, TriggerReportsOneEnterPerOverlapToBothObjects) {
    Physics::SetGravity({0, 0, 0});
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    auto* zoneProbe = zone->AddComponent<Probe>();
    GameObject* mover = Ball("Mover", {-5, 0, 0});
    // Being kinematic, the mover goes exactly where the script puts it and nothing pushes it out
    // of place.
    mover->GetComponent<Rigidbody>()->IsKinematic = true;
    auto* moverProbe = mover->AddComponent<Probe>();
    // At x = -5 with radius 0.5 the mover is well clear of the zone, whose near face is at x = -1.
    Steps(3);
    EXPECT_TRUE(zoneProbe->entered.empty());

    mover->GetTransform()->SetPosition({0, 0, 0});
    Steps(10); // stays inside: one enter only
    // Comparing the whole list checks the name and the count together: a repeat on any of the ten
    // steps would lengthen it.
    EXPECT_EQ(zoneProbe->entered, std::vector<std::string>{"Mover"});
    EXPECT_EQ(moverProbe->entered, std::vector<std::string>{"Zone"});

    mover->GetTransform()->SetPosition({-5, 0, 0});
    // The steps outside are needed for the overlap to end in the simulation; moving out and back
    // between two steps would leave nothing to re-enter.
    Steps(3);
    mover->GetTransform()->SetPosition({0.5f, 0, 0});
    Steps(3);
    EXPECT_EQ(zoneProbe->entered.size(), 2u);
    EXPECT_EQ(moverProbe->entered.size(), 2u);
}

TEST_F(PhysicsTest, DynamicBodyFallingThroughTriggerIsNotStopped) {
    GameObject* zone = TriggerBox("Finish", {0, 0, 0}, {4, 1, 4});
    auto* probe = zone->AddComponent<Probe>();
    GameObject* ball = Ball("Ball", {0, 3, 0});
    // Two seconds of free fall from y = 3 end near -16.6. Had the box been solid, the ball would
    // have stopped at 0.5 + 0.5 = 1. It overlaps the zone for more than ten steps, yet only one
    // enter is expected.
    Steps(100);
    EXPECT_EQ(probe->entered, std::vector<std::string>{"Ball"});
    EXPECT_LT(ball->GetTransform()->GetPosition().y, -5.0f);
}

TEST_F(PhysicsTest, LayerMatrixExcludesCollisionsAndTriggers) {
    const int player = Layers::NameToLayer("Player");
    const int coin = Layers::NameToLayer("Coin");
    const int obstacle = Layers::NameToLayer("Obstacle");
    EXPECT_EQ(player, 8);
    EXPECT_EQ(coin, 9);
    EXPECT_EQ(obstacle, 10);
    Physics::IgnoreLayerCollision(player, coin);
    // The pair is set as player and coin but read the other way round, so the matrix has to be
    // symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(coin, player));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(player, obstacle));

    // Without gravity both balls stay around the zone, so a missing coin entry can only come from
    // the layers and not from the coin having fallen away.
    Physics::SetGravity({0, 0, 0});
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    zone->SetLayer(player);
    auto* probe = zone->AddComponent<Probe>();
    GameObject* c = Ball("Coin", {0, 0, 0});
    c->SetLayer(coin);
    GameObject* o = Ball("Obstacle", {0, 0.2f, 0});
    o->SetLayer(obstacle);
    Steps(5);
    EXPECT_EQ(probe->entered, std::vector<std::string>{"Obstacle"});

    // Solid bodies on ignored layers pass through each other.
    Physics::SetGravity({0, -9.81f, 0});
    GameObject* floor = Ground();
    floor->SetLayer(coin);
    // Placed at x = 3 and z = 3 to keep it clear of the zone and the two balls near the origin.
    GameObject* ball = Ball("Falling", {3, 2, 3});
    ball->SetLayer(player);
    // In 1.2 s the ball falls about 7 units, to roughly -5; a floor that still collided would hold
    // it at 0.5.
    Steps(60);
    EXPECT_LT(ball->GetTransform()->GetPosition().y, -1.0f);
}

TEST_F(PhysicsTest, LayerChangedAfterTheColliderStartedIsHonoured) {
    Physics::IgnoreLayerCollision(Layers::NameToLayer("Player"), Layers::NameToLayer("Obstacle"));
    Physics::SetGravity({0, 0, 0});
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {2, 2, 2});
    zone->SetLayer(Layers::NameToLayer("Player"));
    auto* probe = zone->AddComponent<Probe>();
    GameObject* o = Ball("Thrown", {-5, 0, 0});
    // These steps put the collider into the simulation on its first layer, which is not ignored.
    // If that layer were kept, the move into the zone below would report an enter.
    Steps(2);
    o->SetLayer(Layers::NameToLayer("Obstacle")); // as a thrown object does on its first frame
    o->GetTransform()->SetPosition({0, 0, 0});
    Steps(5);
    EXPECT_TRUE(probe->entered.empty());
}

TEST_F(PhysicsTest, HandlerMayDestroyTheOtherObject) {
    Physics::SetGravity({0, 0, 0});
    GameObject* zone = TriggerBox("Player", {0, 0, 0}, {2, 2, 2});
    auto* probe = zone->AddComponent<Probe>();
    // Destroys the coin in the middle of contact reporting, while the other coin's contact may
    // still be waiting to be delivered.
    probe->onEnter = [](Collider& other) { DestroyImmediate(other.GetGameObject()); };
    Ball("CoinA", {0, 0, 0});
    Ball("CoinB", {0.2f, 0, 0});
    Steps(3);
    // Both coins start inside the zone, and losing the first must not swallow the report about the
    // second.
    EXPECT_EQ(probe->entered.size(), 2u);
    // The zone has no Rigidbody, so zero means that both coins' bodies are gone.
    EXPECT_EQ(PhysicsWorld::Get().BodyCount(), 0u);
    // Further steps would run into any contact or body still pointing at a destroyed coin.
    Steps(3);
}

TEST_F(PhysicsTest, ReparentedBodyKeepsSimulatingInWorldSpace) {
    GameObject* holder = GameObject::Create("Holder");
    holder->GetTransform()->SetPosition({10, 0, 0});
    // The holder is both moved and turned, so the ball's local coordinates under it differ from
    // its world ones. A mix-up of the two would show in x or z below.
    holder->GetTransform()->SetEulerAngles({0, 90, 0});
    GameObject* ball = Ball("Ball", {0, 20, 0});
    Steps(10);
    const Vector3 before = ball->GetTransform()->GetPosition();
    const float vy = ball->GetComponent<Rigidbody>()->GetVelocity().y;
    ball->GetTransform()->SetParent(holder->GetTransform(), true);
    Steps(10);
    const Vector3 after = ball->GetTransform()->GetPosition();
    EXPECT_NEAR(after.x, 0.0f, 1e-3f);
    EXPECT_NEAR(after.z, 0.0f, 1e-3f);
    // Ten more steps of free fall from where it was.
    const float t = 10 * kStep;
    // Velocity has to survive the reparenting: vy * 0.2 carries the old speed on, and 0.5 * 9.81 *
    // 0.04 = 0.196 is what gravity adds. A body restarted from rest would miss the first part.
    EXPECT_NEAR(after.y, before.y + vy * t - 0.5f * 9.81f * t * t, 0.05f);
}

TEST_F(PhysicsTest, ChildColliderMovesToItsOwnBodyWhenDetached) {
    GameObject* plane = GameObject::Create("Plane");
    plane->GetTransform()->SetPosition({0, 10, 0});
    plane->AddComponent<BoxCollider>()->Size = {4, 1, 1};
    auto* planeBody = plane->AddComponent<Rigidbody>();
    planeBody->UseGravity = false;
    GameObject* tail = GameObject::Create("Stern", plane->GetTransform());
    tail->GetTransform()->SetLocalPosition({-3.5f, 0, 0});
    auto* tailCollider = tail->AddComponent<BoxCollider>();
    Steps(2);
    // Without a Rigidbody of its own, the child's collider counts as part of the parent's body.
    EXPECT_EQ(tailCollider->AttachedRigidbody(), planeBody);

    tail->GetTransform()->SetParent(nullptr);
    auto* tailBody = tail->AddComponent<Rigidbody>();
    tailBody->Mass = 100;
    tailBody->UseGravity = false;
    // The impulse arrives before the new body has seen a single step and must still count: 100 /
    // 100 = 1 unit per second.
    tailBody->AddForce({100, 0, 0}, ForceMode::Impulse);
    Steps(1);
    EXPECT_EQ(tailCollider->AttachedRigidbody(), tailBody);
    EXPECT_NEAR(tailBody->GetVelocity().x, 1.0f, 1e-4f);
    // The plane must stay at rest, which shows that the push did not reach the body the collider
    // used to belong to.
    EXPECT_NEAR(glm::length(planeBody->GetVelocity()), 0.0f, 1e-4f);
    Steps(50);
    // One step above plus these 50 make 51 steps of 0.02 at speed 1, so x ends at -3.5 + 1.02 =
    // -2.48.
    EXPECT_NEAR(tail->GetTransform()->GetPosition().x, -3.5f + 1.0f * 51 * kStep, 0.05f);
}

TEST_F(PhysicsTest, SpringJointFollowsAMovingPoint) {
    GameObject* point = GameObject::Create("SpringPoint");
    point->GetTransform()->SetPosition({0, 10, 0});
    auto* anchorBody = point->AddComponent<Rigidbody>();
    anchorBody->IsKinematic = true;
    GameObject* ball = Ball("Ball", {0, 8, 0});
    ball->GetComponent<Rigidbody>()->Drag = 2;
    auto* spring = ball->AddComponent<SpringJoint>();
    spring->ConnectedBody = Ref<Rigidbody>(anchorBody);
    // The hang is measured from the point itself, so the connected anchor has to stay there and
    // not be worked out from the starting pose, in which the ball is 2 units below.
    spring->AutoConfigureConnectedAnchor = false;
    spring->Spring = 200;
    spring->Damper = 5;
    spring->MaxDistance = 1;
    tw.Step(300, kStep);
    // It hangs just below the point, stretched by its weight: m g / k.
    const float hang = glm::length(ball->GetTransform()->GetPosition() - Vector3(0, 10, 0));
    // The spring starts to pull beyond MaxDistance, so the ball hangs at 1 + 9.81 / 200 = 1.049.
    EXPECT_NEAR(hang, 1 + 9.81f / 200, 0.05f);
    // The point moves sideways; the body follows.
    for (int i = 0; i < 200; ++i) {
        point->GetTransform()->Translate({0.02f, 0, 0}, true);
        Steps(1);
    }
    // The point travels 200 * 0.02 = 4 units at 1 unit per second. At that speed a Drag of 2 makes
    // the ball trail by roughly 0.2, which the wide tolerance allows for.
    EXPECT_NEAR(ball->GetTransform()->GetPosition().x, 4.0f, 0.5f);
    EXPECT_EQ(PhysicsWorld::Get().JointCount(), 1u);
}

TEST_F(PhysicsTest, HingeAndCharacterJointsHoldTheirAnchors) {
    // A pendulum on a hinge about Z, fixed to the world at its anchor.
    GameObject* pendulum = GameObject::Create("Pendulum");
    pendulum->GetTransform()->SetPosition({1, 5, 0});
    pendulum->AddComponent<BoxCollider>()->Size = {0.2f, 0.2f, 0.2f};
    pendulum->AddComponent<Rigidbody>();
    auto* hinge = pendulum->AddComponent<HingeJoint>();
    // In world space the anchor is 1 - 1 = 0 along x, at (0, 5, 0), so the pendulum must keep a
    // distance of 1 from that point.
    hinge->Anchor = {-1, 0, 0};
    hinge->Axis = {0, 0, 1};

    // A two-bone limb: the lower bone hangs from the upper one by a cone-twist joint.
    GameObject* upper = GameObject::Create("Upper");
    upper->GetTransform()->SetPosition({10, 5, 0});
    auto* cu = upper->AddComponent<CapsuleCollider>();
    cu->Radius = 0.2f;
    cu->Height = 1;
    upper->AddComponent<Rigidbody>()->IsKinematic = true;
    GameObject* lower = GameObject::Create("Lower");
    lower->GetTransform()->SetPosition({10, 4, 0});
    auto* cl = lower->AddComponent<CapsuleCollider>();
    cl->Radius = 0.2f;
    cl->Height = 1;
    // The sideways start speed makes the limb swing; hanging straight down it would never test the
    // cone.
    lower->AddComponent<Rigidbody>()->SetVelocity({3, 0, 0});
    auto* knee = lower->AddComponent<CharacterJoint>();
    knee->ConnectedBody = Ref<Rigidbody>(upper->GetComponent<Rigidbody>());
    // Half a unit up from the lower bone's centre at y = 4 gives 4.5, the point where the two
    // capsules meet.
    knee->Anchor = {0, 0.5f, 0};
    knee->Axis = {0, 1, 0};
    knee->SwingAxis = {1, 0, 0};
    knee->Swing1Limit = 30;
    knee->Swing2Limit = 30;

    // Anchors are checked after every step, so a joint that comes apart briefly and recovers is
    // still caught. The pendulum's height is read once, after 2 s, so changing the step count
    // alters which part of the swing that check meets.
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        const Vector3 p = pendulum->GetTransform()->GetPosition();
        ASSERT_NEAR(glm::length(p - Vector3(0, 5, 0)), 1.0f, 0.05f) << "step " << i;
        ASSERT_NEAR(p.z, 0.0f, 0.01f);
        const Vector3 kneeAt = lower->GetTransform()->TransformPoint({0, 0.5f, 0});
        ASSERT_NEAR(glm::length(kneeAt - Vector3(10, 4.5f, 0)), 0.0f, 0.05f) << "step " << i;
    }
    // The pendulum swung down; the limb's swing stays inside its cone.
    EXPECT_LT(pendulum->GetTransform()->GetPosition().y, 4.5f);
    const Vector3 boneUp = lower->GetTransform()->Up();
    // The y part of the bone's up vector is the cosine of its tilt. Rounding can push it just past
    // 1, where acos returns NaN and the comparison would fail, hence the clamp. The extra 3
    // degrees allow for a limit that gives a little.
    EXPECT_LT(glm::degrees(std::acos(std::clamp(boneUp.y, -1.0f, 1.0f))), 30.0f + 3.0f);
    EXPECT_EQ(PhysicsWorld::Get().JointCount(), 2u);
}

TEST_F(PhysicsTest, DisabledAndDestroyedComponentsLeaveTheSimulation) {
    GameObject* ball = Ball("Ball", {0, 5, 0});
    Steps(1);
    auto& pw = PhysicsWorld::Get();
    EXPECT_EQ(pw.BodyCount(), 1u);
    EXPECT_EQ(pw.ColliderCount(), 1u);
    ball->SetActive(false);
    // Checked without a step in between: deactivating must take the body out at once.
    EXPECT_EQ(pw.BodyCount(), 0u);
    const Vector3 at = ball->GetTransform()->GetPosition();
    Steps(10);
    EXPECT_EQ(ball->GetTransform()->GetPosition(), at);
    ball->SetActive(true);
    Steps(1);
    EXPECT_EQ(pw.BodyCount(), 1u);
    ball->GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(pw.ColliderCount(), 0u);
    // Unlike the calls above, the effect of Destroy is checked only after a step.
    Destroy(ball);
    Steps(1);
    EXPECT_EQ(pw.BodyCount(), 0u);
}

TEST_F(PhysicsTest, SceneFileConfiguresBodiesCollidersAndLayers) {
    ASSERT_TRUE(tw.LoadSceneText("PhysicsScene", R"({
      "objects": [
        { "name": "Ground", "transform": { "Position": [0, -0.5, 0] },
          "components": [ { "type": "Engine.BoxCollider", "Size": [10, 1, 10] } ] },
        { "name": "Coin", "layer": "Coin", "transform": { "Position": [0, 3, 0] },
          "components": [
            { "type": "Engine.CapsuleCollider", "Radius": 0.25, "Height": 1, "Direction": 0 },
            { "type": "Engine.Rigidbody", "Mass": 3, "Drag": 0.5, "AngularDrag": 0.5 } ] },
        { "name": "Mesh", "transform": { "Position": [3, 3, 0] },
          "components": [
            { "type": "Engine.MeshCollider", "Mesh": "@Box", "Convex": true },
            { "type": "Engine.Rigidbody" } ] }
      ] })",
                                 LoadSceneMode::Single));
    GameObject* coin = tw.Find("Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetLayer(), Layers::NameToLayer("Coin"));
    EXPECT_EQ(coin->GetComponent<Rigidbody>()->Mass, 3.0f);
    // Upright, the capsule would rest at half its height, 0.5; a result of 0.25 therefore shows
    // that Direction was read from the scene.
    Steps(200);
    // Lying along X, the capsule rests on its radius.
    EXPECT_NEAR(coin->GetTransform()->GetPosition().y, 0.25f, 0.05f);
    EXPECT_NEAR(tw.Find("Mesh")->GetTransform()->GetPosition().y, 0.5f, 0.08f);
}

} // namespace

namespace {

TEST_F(PhysicsTest, SettingsFromASceneSetGravityAndTheMatrix) {
    // Two entries are valid, one names an unknown layer and one has no second layer. The faulty
    // ones come last, and "Coin/Player" is queried below in the opposite order.
    ASSERT_TRUE(tw.LoadSceneText("Settings", R"({
      "objects": [
        { "name": "Physics", "components": [ { "type": "Engine.PhysicsSettings", "Gravity": [0, -2, 0],
          "IgnoredLayerPairs": ["Obstacle/Obstacle", "Coin/Player", "Coin/Nowhere", "Coin"] } ] }
      ] })",
                                 LoadSceneMode::Single));
    EXPECT_EQ(Physics::Gravity(), Vector3(0, -2, 0));
    EXPECT_TRUE(
        Physics::GetIgnoreLayerCollision(Layers::NameToLayer("Obstacle"), Layers::NameToLayer("Obstacle")));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(Layers::NameToLayer("Player"), Layers::NameToLayer("Coin")));
    EXPECT_FALSE(
        Physics::GetIgnoreLayerCollision(Layers::NameToLayer("Player"), Layers::NameToLayer("Obstacle")));
    // Bad pairs are named in the log and skipped.
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "'Coin/Nowhere' is not a pair of known layers"));
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "'Coin' is not a pair of known layers"));

    GameObject* ball = GameObject::Create("Ball");
    ball->AddComponent<SphereCollider>();
    ball->AddComponent<Rigidbody>();
    // One second under a gravity of 2 gives a speed of 2, which shows that the scene's value
    // reaches bodies as well as the getter.
    tw.Step(50, 0.02f);
    EXPECT_NEAR(ball->GetComponent<Rigidbody>()->GetVelocity().y, -2.0f, 1e-3f);
}

} // namespace

namespace {

TEST_F(PhysicsTest, TriggerNamesThePartOfABodyThatEntered) {
    Physics::SetGravity({0, 0, 0});
    GameObject* zone = TriggerBox("Zone", {0, 0, 0}, {1, 1, 1});
    auto* zoneProbe = zone->AddComponent<Probe>();
    GameObject* body = GameObject::Create("Body");
    body->GetTransform()->SetPosition({-5, 0, 0});
    body->AddComponent<BoxCollider>();
    body->AddComponent<Rigidbody>()->IsKinematic = true;
    auto* bodyProbe = body->AddComponent<Probe>();
    GameObject* far = GameObject::Create("FarPart", body->GetTransform());
    far->GetTransform()->SetLocalPosition({0, 0, 3});
    far->AddComponent<SphereCollider>();
    // Added after FarPart, so a report that merely named the body's first child collider would
    // give the wrong name.
    GameObject* part = GameObject::Create("Part", body->GetTransform());
    part->GetTransform()->SetLocalPosition({3, 0, 0});
    part->AddComponent<SphereCollider>();
    part->SetLayer(Layers::NameToLayer("Player"));
    auto* partProbe = part->AddComponent<Probe>();
    Steps(2);
    EXPECT_EQ(part->GetComponent<SphereCollider>()->AttachedRigidbody(), body->GetComponent<Rigidbody>());
    // Only the second part reaches the zone.
    body->GetTransform()->SetPosition({-3, 0, 0});
    // With the body at x = -3, Part sits at the zone's centre, while FarPart is at (-3, 0, 3) and
    // the body's own box is at -3.
    Steps(3);
    EXPECT_EQ(zoneProbe->entered, std::vector<std::string>{"Part"});
    EXPECT_EQ(partProbe->entered, std::vector<std::string>{"Zone"});
    // The body's own object hears of its part's contact too.
    EXPECT_EQ(bodyProbe->entered, std::vector<std::string>{"Zone"});
}

TEST_F(PhysicsTest, SettingsChangedWhileSimulatedAreTakenUp) {
    GameObject* ball = Ball("Ball", {0, 10, 0}, 0.5f, 1);
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->IsKinematic = true;
    Steps(10);
    EXPECT_EQ(ball->GetTransform()->GetPosition().y, 10.0f);
    // Dynamic again: it falls; with a new mass an impulse means less.
    rb->IsKinematic = false;
    // With gravity off, the impulse alone sets the speed: 8 / 4 = 2, where the old mass of 1 would
    // have given 8.
    rb->UseGravity = false;
    rb->Mass = 4;
    Steps(1);
    rb->AddForce({8, 0, 0}, ForceMode::Impulse);
    Steps(1);
    EXPECT_NEAR(rb->GetVelocity().x, 2.0f, 1e-4f);
    rb->UseGravity = true;
    Steps(10);
    EXPECT_LT(rb->GetVelocity().y, -1.0f);
    // A collider grown on the fly rests higher.
    GameObject* ground = Ground();
    (void)ground;
    auto* sphere = ball->GetComponent<SphereCollider>();
    // Clears the sideways speed left by the impulse and the fall so far, so the ball drops
    // straight from its new place.
    rb->SetVelocity({0, 0, 0});
    ball->GetTransform()->SetPosition({0, 3, 0});
    Steps(150);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.5f, 0.05f);
    // The ball grows while resting at 0.5, which sinks it half a unit into the ground; the contact
    // has to lift it to its new radius, 1.
    sphere->Radius = 1;
    Steps(150);
    EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 1.0f, 0.05f);
}

} // namespace
