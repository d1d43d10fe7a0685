// Figures of the physics module:
//   physics_step_us               one fixed step with 100 thrown obstacles in flight
//                                 (convex hulls, moved by their scripts every frame)
//                                 and a 10-body ragdoll hanging on a spring
//   physics_step_vs_bullet_ratio  that step against the same bodies, shapes and
//                                 joints wired by hand in the physics library
#include "bench/BenchSupport.hpp"
#include "engine/core/asset/Assets.hpp"
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/core/world/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "game/obstacles/Obstacle.hpp"
#include "game/obstacles/ObstacleManager.hpp"
#include "game/obstacles/WayLine.hpp"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// Serves as both the frame time and the step length, so 400 timed steps cover 8 simulated seconds
// (400 * 0.02) in either scene.
constexpr float kStep = 0.02f;
constexpr int kObstacles = 100;
constexpr int kSteps = 400;

using Bench::Median;

// The engine: templates from the assets, thrown objects with their scripts.
double EngineStepSeconds() {
    // The seed of 99 appears again in the hand-wired scene's InitState call; change the two
    // together.
    Engine::World::Options o;
    o.seed = 99;
    o.logToConsole = false;
    Engine::World world(o);
    const char* names[] = {"Crate", "Barrel", "Tyre", "Anvil", "Coin"};

    Engine::GameObject* line = Engine::GameObject::Create("Bottom");
    auto* way = line->AddComponent<Game::WayLine>();
    // Seven points on a diagonal, from (-3, -5000, -3) for i = 0 to (3, -5000, 3) for i = 6, far
    // below the start heights of 0 to 60.
    for (int i = 0; i < 7; ++i) {
        Engine::GameObject* p = Engine::GameObject::Create("P", line->GetTransform());
        p->GetTransform()->SetPosition({-3.0f + static_cast<float>(i), -5000, -3.0f + static_cast<float>(i)});
        way->Lines.emplace_back(p->GetTransform());
    }
    Engine::GameObject* top = Engine::GameObject::Create("Top");
    auto* manager = Engine::GameObject::Create("ObstacleManager")->AddComponent<Game::ObstacleManager>();
    manager->Bottom = Engine::Ref<Game::WayLine>(way);
    manager->Top = Engine::Ref<Engine::Transform>(top->GetTransform());

    // The index modulo 5 cycles through the names, giving 20 obstacles of each kind. The kinds
    // table of the hand-wired scene repeats this order.
    for (int i = 0; i < kObstacles; ++i) {
        Engine::GameObject* t = Engine::AssetDatabase::LoadTemplate(names[i % 5]);
        if (!t) {
            std::fprintf(stderr, "bench_physics: object template %s not found (FF_ASSETS?)\n", names[i % 5]);
            std::exit(1);
        }
        const Engine::Vector3 at(Engine::Random::Range(-3.0f, 3.0f), Engine::Random::Range(0.0f, 60.0f),
                                 Engine::Random::Range(-3.0f, 3.0f));
        Engine::GameObject* clone = Engine::Instantiate(t, at, Engine::Quaternion(1, 0, 0, 0));
        manager->Launch(clone);
    }
    Engine::GameObject* point = Engine::GameObject::Create("ControlPoint");
    point->GetTransform()->SetPosition({0, -20, 0});
    // The kinematic body is the fixed end of the spring, and the eleventh body beyond the
    // obstacles in the count checked below.
    auto* pointBody = point->AddComponent<Engine::Rigidbody>();
    pointBody->IsKinematic = true;
    Engine::GameObject* girl = Engine::Instantiate(Engine::AssetDatabase::LoadTemplate("Passenger"),
                                                   {0, -20, 0}, Engine::Quaternion(1, 0, 0, 0));
    auto* spring = girl->AddComponent<Engine::SpringJoint>();
    spring->ConnectedBody = Engine::Ref<Engine::Rigidbody>(pointBody);
    // Stiffness 400 and damping 20 are written out again in the pull force of the hand-wired
    // scene; a change here has to be made there too.
    spring->AutoConfigureConnectedAnchor = false;
    spring->Spring = 400;
    spring->Damper = 20;

    auto& physics = Engine::PhysicsWorld::Get();
    // Twenty untimed frames let the scene get going before it is counted and measured. The
    // hand-wired loop drops its first 20 steps to match.
    for (int i = 0; i < 20; ++i)
        world.Frame(kStep);
    // 111 bodies are expected: 100 obstacles, 10 of the ragdoll and the control point. A scene of
    // another size would make the ratio meaningless, so the run ends here instead of printing one.
    if (physics.BodyCount() != kObstacles + 11 || physics.JointCount() != 10) {
        std::fprintf(stderr, "bench_physics: %zu bodies and %zu joints instead of %d and 10\n",
                     physics.BodyCount(), physics.JointCount(), kObstacles + 11);
        std::exit(1);
    }
    // Every frame the scripts move the thrown objects; the timed step takes those
    // moves over, steps and writes the poses back.
    std::vector<double> samples;
    for (int i = 0; i < kSteps; ++i) {
        world.Frame(kStep);
        // The clock starts after the frame, so the scripts' own work stays out of the sample and
        // only the direct call of the physics step is timed.
        const auto t0 = Clock::now();
        physics.OnFixedStep(kStep);
        samples.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return Median(samples);
}

// The same scene wired by hand: hulls of the same meshes, capsules and cone
// twists, each thrown body teleported along its path before every step.
double BulletStepSeconds() {
    // The world keeps pointers to these four objects, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));

    // Declaration order matters: locals die in reverse, so joints go before the bodies they link,
    // and bodies before their motion states and shapes.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
    auto addBody = [&](btCollisionShape* shape, float mass, const btVector3& at, bool gravity) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        // The body takes its starting pose from the motion state, which is why the position goes
        // in here.
        states.push_back(
            std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), at)));
        btRigidBody::btRigidBodyConstructionInfo info(mass, states.back().get(), shape, inertia);
        // The world holds raw pointers; owning each body through a unique_ptr keeps its address
        // stable when the vector grows.
        bodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* b = bodies.back().get();
        // Without this, slow bodies would fall asleep and later steps would get cheaper than those
        // being compared.
        b->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(b);
        // Has to follow addRigidBody, which gives the body the world's gravity and would overwrite
        // the zero.
        if (!gravity)
            b->setGravity(btVector3(0, 0, 0));
        return b;
    };
    auto hull = [&](const Engine::Mesh& m, const btVector3& scale) {
        // The scale is baked into the points. Passing false puts off the bounds update, which
        // would otherwise run for every point; it is done once after the loop, and again after the
        // hull has dropped its inner points.
        auto h = std::make_unique<btConvexHullShape>();
        for (const Engine::Vector3& p : m.positions)
            h->addPoint(btVector3(p.x, p.y, p.z) * scale, false);
        h->recalcLocalAabb();
        h->optimizeConvexHull();
        h->recalcLocalAabb();
        shapes.push_back(std::move(h));
        return shapes.back().get();
    };
    // The templates' meshes and scales, in the order the engine's scene uses them,
    // at the same places drawn from the same seed.
    auto box = Engine::Mesh::Box({1, 1, 1});
    auto cylinder = Engine::Mesh::BuiltIn("Cylinder");
    struct Kind {
        const Engine::Mesh* mesh;
        btVector3 scale;
    };
    // Entry i matches names[i] in the engine's scene. The mesh pointers are borrowed from box and
    // cylinder, which must outlive the loop below.
    const Kind kinds[] = {{box.get(), {1.5f, 1.5f, 1.5f}},
                          {cylinder.get(), {1.2f, 0.8f, 1.2f}},
                          {cylinder.get(), {1.7f, 0.3f, 1.7f}},
                          {box.get(), {1.7f, 0.6f, 0.8f}},
                          {cylinder.get(), {1.1f, 0.1f, 1.1f}}};
    Engine::Random::InitState(99);
    std::vector<btRigidBody*> thrown;
    for (int i = 0; i < kObstacles; ++i) {
        const Kind& k = kinds[i % 5];
        const float x = Engine::Random::Range(-3.0f, 3.0f), y = Engine::Random::Range(0.0f, 60.0f),
                    z = Engine::Random::Range(-3.0f, 3.0f);
        btRigidBody* b = addBody(hull(*k.mesh, k.scale), 2, btVector3(x, y, z), false);
        // Bullet scales velocity by (1 - damping)^dt, so one step keeps about 98% of the linear
        // and 99% of the angular velocity.
        b->setDamping(0.63f, 0.4f);
        thrown.push_back(b);
    }
    // Ten capsules in a chain hanging from a fixed point by a spring-like pull.
    btRigidBody* previous = nullptr;
    btRigidBody* first = nullptr;
    for (int i = 0; i < 10; ++i) {
        // Radius 0.1 and a middle part of 0.3 make a capsule 0.5 long, equal to the spacing, so
        // neighbours meet end to end.
        shapes.push_back(std::make_unique<btCapsuleShape>(0.1f, 0.3f));
        btRigidBody* b =
            addBody(shapes.back().get(), 1, btVector3(0, -20 - 0.5f * static_cast<float>(i), 0), true);
        if (!first)
            first = b;
        if (previous) {
            // Both frames name the same point: for bodies at -20 and -20.5 it is -20.25. The
            // quarter turn about z lays the joint's twist axis, its local x, along the capsule.
            btTransform fa(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(0, -0.25f, 0));
            btTransform fb(btQuaternion(btVector3(0, 0, 1), SIMD_HALF_PI), btVector3(0, 0.25f, 0));
            auto c = std::make_unique<btConeTwistConstraint>(*previous, *b, fa, fb);
            c->setLimit(0.6f, 0.6f, 0.3f);
            // True turns off collision between the two linked capsules, which touch at the joint.
            world.addConstraint(c.get(), true);
            joints.push_back(std::move(c));
        }
        previous = b;
    }
    std::vector<double> samples;
    for (int i = 0; i < kSteps + 20; ++i) {
        for (btRigidBody* b : thrown) {
            // Moves 0.4 down per step, or 20 units a second. Bullet keeps a separate pose for
            // interpolation, so both are set to agree.
            btTransform t = b->getWorldTransform();
            t.setOrigin(t.getOrigin() + btVector3(0, -0.4f, 0));
            b->setWorldTransform(t);
            b->setInterpolationWorldTransform(t);
            // Spun now and then, and capped like the bodies of the engine.
            if (i % 2 == 0)
                b->applyTorque(btVector3(0.6f, 0.8f, 0.0f));
            const btVector3 w = b->getAngularVelocity();
            // Compares squares: 49 is 7 * 7. A spin of (0, 8, 6) has length 10 and becomes (0,
            // 5.6, 4.2).
            if (w.length2() > 49)
                b->setAngularVelocity(w.normalized() * 7);
        }
        // A damped spring towards (0, -20, 0). The ten 1 kg capsules weigh about 98 N, so at rest
        // the first hangs about 0.25 below that point. Bullet clears forces after a step, hence
        // the new pull each time.
        const btVector3 pull =
            (btVector3(0, -20, 0) - first->getCenterOfMassPosition()) * 400 - first->getLinearVelocity() * 20;
        first->applyCentralForce(pull);
        const auto t0 = Clock::now();
        // Zero substeps makes Bullet advance by exactly the time given, one step per call, with no
        // time carried over to the next.
        world.stepSimulation(kStep, 0, kStep);
        if (i >= 20)
            samples.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    // The world is destroyed after the joints and bodies, and its destructor still visits whatever
    // is registered, so everything is taken out first, joints before the bodies they refer to.
    for (auto& j : joints)
        world.removeConstraint(j.get());
    for (auto& b : bodies)
        world.removeRigidBody(b.get());
    return Median(samples);
}

} // namespace

int main() {
    Engine::Log::SetLevel(Engine::LogLevel::Warning);
    // Alternate rounds so that load on the machine falls on both sides alike.
    double engine = 1e30, bare = 1e30;
    // Each call builds a fresh scene and returns its median step; the lowest of five medians is
    // kept, as load on the machine only adds time.
    for (int round = 0; round < 5; ++round) {
        engine = std::min(engine, EngineStepSeconds());
        bare = std::min(bare, BulletStepSeconds());
    }
    std::printf("physics_step_us %.1f us\n", engine * 1e6);
    // Above 1 the engine's step costs more than the bare library's: 300 us against 200 us prints
    // 1.50.
    std::printf("physics_step_vs_bullet_ratio %.2f x\n", engine / bare);
    return 0;
}
