// The particle emitter: its pool, its motion, its quality gate and its own
// random stream; and that the renderer draws what it holds.
#include "engine/render/ParticleSystem.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/GraphicsContext.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/render/Screen.hpp"
#include "tests/support/TestWorld.hpp"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Engine;

namespace {

class ParticleSystemTest : public Testing::WorldTest {
protected:
    // The quality level is global and outlives the test's world.
    void TearDown() override { QualitySettings::SetQualityLevel(2); }

    ParticleSystem* Make(const char* name = "Effect") {
        GameObject* go = GameObject::Create(name);
        ParticleSystem* p = go->AddComponent<ParticleSystem>();
        // A fixed seed makes the random choices the same from run to run.
        p->Seed = 7;
        return p;
    }
};

TEST_F(ParticleSystemTest, BurstsTakeSlotsFromAPoolThatNeverGrowsAndFreeThemWhenTheyEnd) {
    ParticleSystem* p = Make();
    p->MaxParticles = 16;
    p->BurstCount = 10;
    // Equal ends of the range give the particles of a burst one common lifetime, so they end
    // together.
    p->Lifetime = {0.5f, 0.5f};
    tw.Step();

    p->Play();
    EXPECT_EQ(p->ParticleCount(), 10);
    // Ten of sixteen slots are taken, so a request for ten more gets six, and the return value
    // says so.
    EXPECT_EQ(p->Emit(10), 6) << "only the room left in the pool";
    EXPECT_EQ(p->ParticleCount(), 16);
    // Noted while the pool is full; a later reallocation would show as another address or
    // capacity.
    const ParticleSystem::Particle* slots = p->Particles().data();
    const size_t capacity = p->Particles().capacity();

    tw.Advance(0.6f);
    EXPECT_EQ(p->ParticleCount(), 0) << "every particle ended with its life";
    EXPECT_FALSE(p->IsAlive());
    // The second Play comes 0.25 s into a life of 0.5 s, so a new burst is asked for while the
    // last still flies. By the end of the round the first burst is 0.55 s old and gone, and the
    // second, at 0.3 s, runs on into the next round.
    for (int round = 0; round < 5; ++round) {
        p->Play();
        tw.Advance(0.25f);
        p->Play();
        tw.Advance(0.3f);
    }
    EXPECT_EQ(p->Particles().data(), slots) << "bursts reuse the pool's slots";
    EXPECT_EQ(p->Particles().capacity(), capacity);
    EXPECT_EQ(capacity, 16u);
}

TEST_F(ParticleSystemTest, ParticlesFlyAlongTheEmittersDirectionUnderGravityAndDrag) {
    ParticleSystem* p = Make();
    p->GetTransform()->SetPosition({1, 2, 3});
    // Turned a quarter about Z: the emitter's up is the world's -X.
    p->GetTransform()->SetRotation(EulerDegrees({0, 0, 90}));
    p->Direction = {0, 1, 0};
    p->SpreadAngle = 0;
    p->Speed = {4, 4};
    p->Lifetime = {10, 10};
    p->BurstCount = 3;
    tw.Step();
    p->Play();
    // Read straight after Play with no step between, so the particles are still at the emitter.
    // Speed 4 along local up becomes -4 on the world's X.
    for (const ParticleSystem::Particle& q : p->Particles()) {
        EXPECT_NEAR(q.position.x, 1, 1e-4f);
        EXPECT_NEAR(q.velocity.x, -4, 1e-4f);
        EXPECT_NEAR(q.velocity.y, 0, 1e-4f);
    }

    p->Clear();
    p->SetEnabled(false); // stepped by hand below
    p->Speed = {0, 0};
    p->Gravity = {0, -10, 0};
    p->Emit(1);
    // A hundred steps of 0.01 s make one second, and the closed form gives 2 - 10 / 2 = -3.
    // First-order steps miss it by g * t * dt / 2 = 0.05, hence the tolerance of 0.06.
    for (int i = 0; i < 100; ++i)
        p->Simulate(0.01f);
    // Integrated in small steps: close to the closed form y0 - g t^2 / 2.
    EXPECT_NEAR(p->Particles()[0].position.y, 2 - 5, 0.06f);

    // Emptying the pool first makes index 0 the particle emitted below.
    p->Clear();
    p->Gravity = {0, 0, 0};
    p->Speed = {4, 4};
    p->Drag = 2;
    p->Emit(1);
    for (int i = 0; i < 100; ++i)
        p->Simulate(0.01f);
    // If the speed decays at twice its own value each second, 4 * e^-2 leaves about 0.54, under
    // the limit of 0.8.
    EXPECT_LT(glm::length(p->Particles()[0].velocity), 4 * 0.2f)
        << "drag takes most of the speed in a second";
}

TEST_F(ParticleSystemTest, AStreamEmitsItsRateWhilePlayingAndStopsOnStop) {
    ParticleSystem* p = Make();
    // Well above the 30 expected, so the pool's size cannot hide a stream that emits too many.
    p->MaxParticles = 200;
    p->BurstCount = 0;
    p->EmissionRate = 30;
    // Longer than the two seconds the test runs, so no particle ends and the count equals the
    // number emitted.
    p->Lifetime = {5, 5};
    tw.Step();
    p->Play();
    tw.Advance(1.0f);
    // The tolerance of one allows for the fraction of a particle left over when the rate is split
    // into frames.
    EXPECT_NEAR(p->ParticleCount(), 30, 1);
    p->Stop();
    tw.Advance(1.0f);
    EXPECT_NEAR(p->ParticleCount(), 30, 1) << "stopped: the ones in flight live on, none come";
    EXPECT_TRUE(p->IsAlive());
}

TEST_F(ParticleSystemTest, LooksFadeAndGrowOverLifeAndPaletteColoursAreKept) {
    ParticleSystem* p = Make();
    // The world does not step a disabled emitter, yet Emit and Simulate still work when called
    // directly.
    p->SetEnabled(false);
    p->Lifetime = {2, 2};
    p->StartSize = {1, 1};
    p->EndSizeScale = 3;
    p->EndAlpha = 0;
    p->Palette = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    p->Emit(30);
    std::vector<bool> seen(3, false);
    for (const ParticleSystem::Particle& q : p->Particles()) {
        // An exact match is needed, so a colour mixed from two palette entries would fail.
        const auto at = std::find(p->Palette.begin(), p->Palette.end(), q.color);
        ASSERT_NE(at, p->Palette.end());
        seen[static_cast<size_t>(at - p->Palette.begin())] = true;
    }
    // Thirty draws from three colours leave one out only very rarely, and the fixed seed keeps the
    // outcome the same.
    EXPECT_EQ(seen, std::vector<bool>(3, true)) << "confetti of every colour";
    p->Simulate(1.0f);
    // One second of a life of two is halfway. The size goes from 1 towards 1 * 3 and is 2; the
    // alpha goes from 1 towards 0 and is 0.5.
    const ParticleSystem::Particle& half = p->Particles()[0];
    EXPECT_NEAR(p->SizeOf(half), 2, 1e-4f);
    EXPECT_NEAR(p->ColorOf(half).a, 0.5f, 1e-4f);
}

TEST_F(ParticleSystemTest, EffectsThatCostFramesAreOffAtLowQuality) {
    ParticleSystem* costly = Make("Costly");
    ParticleSystem* cheap = Make("Cheap");
    // The costly emitter keeps the default level, which the checks below show to lie above 0 and
    // no higher than 1.
    cheap->MinQualityLevel = 0;
    for (ParticleSystem* p : {costly, cheap}) {
        p->Lifetime = {5, 5};
        p->BurstCount = 5;
    }
    tw.Step();
    costly->Play();
    EXPECT_EQ(costly->ParticleCount(), 5);

    QualitySettings::SetQualityLevel(0);
    // Particles already in flight are looked at after a step, not straight after the level
    // changes.
    tw.Step();
    EXPECT_EQ(costly->ParticleCount(), 0) << "turned down to Low: what flies goes";
    // Play must obey the level too, or a burst would appear until the next step.
    costly->Play();
    EXPECT_EQ(costly->ParticleCount(), 0);
    cheap->Play();
    EXPECT_EQ(cheap->ParticleCount(), 5) << "an effect allowed at every level stays";

    QualitySettings::SetQualityLevel(1);
    costly->Play();
    EXPECT_EQ(costly->ParticleCount(), 5);
}

TEST_F(ParticleSystemTest, AnUnscaledEffectPlaysOnWhileTheGameStandsStill) {
    ParticleSystem* scaled = Make("Scaled");
    ParticleSystem* unscaled = Make("Unscaled");
    unscaled->UnscaledTime = true;
    for (ParticleSystem* p : {scaled, unscaled}) {
        p->Lifetime = {0.5f, 0.5f};
        p->BurstCount = 4;
    }
    tw.Step();
    // The time scale is global and this suite's TearDown resets only the quality, so the last line
    // puts it back.
    Time::SetTimeScale(0);
    scaled->Play();
    unscaled->Play();
    // One second is twice the lifetime, so the unscaled burst has ended while the scaled one has
    // not aged at all.
    tw.Advance(1.0f);
    EXPECT_EQ(scaled->ParticleCount(), 4) << "paused with the game";
    EXPECT_EQ(unscaled->ParticleCount(), 0) << "its confetti fell over the paused screen";
    Time::SetTimeScale(1);
}

TEST_F(ParticleSystemTest, TheSameSeedMakesTheSameEffectAndTheGamesRandomSourceIsUntouched) {
    // Builds a new emitter with the given seed and returns one vector for each particle of its
    // burst. Adding velocity to position lets a difference in either show up. The emitter is
    // disabled, so nothing but this Play call drives it.
    const auto positions = [&](int seed) {
        ParticleSystem* p = Make();
        p->Seed = seed;
        p->ShapeRadius = 1;
        p->BurstCount = 8;
        p->SetEnabled(false);
        p->Play();
        std::vector<Vector3> out;
        for (const ParticleSystem::Particle& q : p->Particles())
            out.push_back(q.position + q.velocity);
        return out;
    };
    Random::InitState(99);
    Random::Value();
    // The second value after seeding with 99. The sequence is then repeated with an effect played
    // between the two draws; a single draw by the emitter would shift the result.
    const float expected = Random::Value();
    Random::InitState(99);
    Random::Value();
    const std::vector<Vector3> a = positions(3);
    EXPECT_EQ(Random::Value(), expected) << "emitting drew nothing from the game's source";
    EXPECT_EQ(positions(3), a);
    EXPECT_NE(positions(4), a);
}

// Drawn by the engine: a burst in front of the camera colours the middle of the picture.
TEST(ParticleSystemDraw, ABurstInFrontOfTheCameraIsDrawnAndNothingAtLowQuality) {
    GraphicsContext::Options o;
    o.visible = false;
    o.width = 200;
    o.height = 200;
    std::unique_ptr<GraphicsContext> context = GraphicsContext::Create(o);
    ASSERT_NE(context, nullptr) << "no offscreen OpenGL context (SDL offscreen driver on EGL)";
    Screen::SetSize(200, 200);
    Testing::TestWorld tw;
    RenderSystem::Get().Attach(context.get());

    GameObject* camera = GameObject::Create("Camera");
    camera->GetTransform()->SetPosition({0, 0, -5});
    Camera* cam = camera->AddComponent<Camera>();
    cam->ClearColor = Color(0, 0, 0, 1);
    cam->NearClip = 0.1f;
    ParticleSystem* p = GameObject::Create("Effect")->AddComponent<ParticleSystem>();
    // Equal start colours and an end alpha of 1 rule out variation and fading, and zero speed
    // below keeps the burst at the origin, so the centre pixel has one expected colour.
    p->StartColor = p->StartColor2 = Color(1, 0, 0, 1);
    p->EndAlpha = 1;
    p->StartSize = {1.5f, 1.5f};
    p->Speed = {0, 0};
    p->Lifetime = {10, 10};
    p->BurstCount = 3;
    tw.Step();

    // Steps and draws a new frame at each call, so a change made just before is seen. At 200 x 200
    // the index is (100 * 200 + 100) * 4 = 80400, in the middle row, so there is no need to turn y
    // over.
    const auto centreRed = [&] {
        tw.Step();
        int w = 0, h = 0;
        const std::vector<uint8_t> px = RenderSystem::Get().GetRenderer()->ReadPixels(w, h);
        const size_t i =
            (static_cast<size_t>(h / 2) * static_cast<size_t>(w) + static_cast<size_t>(w / 2)) * 4;
        return px[i] > 200 && px[i + 1] < 60 && px[i + 2] < 60;
    };
    // Checked before Play, so that the red found afterwards can only come from the burst.
    EXPECT_FALSE(centreRed());
    p->Play();
    EXPECT_TRUE(centreRed()) << "the particles face the camera and carry their colour";
    QualitySettings::SetQualityLevel(0);
    EXPECT_FALSE(centreRed()) << "off at Low";
    QualitySettings::SetQualityLevel(2);
    // The render system outlasts this body, so it must drop its pointer before the context is
    // destroyed.
    RenderSystem::Get().Attach(nullptr);
}

} // namespace
