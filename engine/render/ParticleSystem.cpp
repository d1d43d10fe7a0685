/*
 * Simulates particles on the CPU in a pool of limited size. Play and the stream in Simulate both
 * go through Emit, which checks the quality level and the free room and has Spawn fill in each new
 * particle from the settings and the emitter's own random numbers. Update advances the pool once
 * per call, and SizeOf and ColorOf work out the look from a particle's age without changing it.
 */
#include "engine/render/ParticleSystem.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/render/Quality.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/detail/RenderRegistry.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

// Any unit vector at right angles to `d`.
Vector3 Perpendicular(const Vector3& d) {
    // A direction close to the x axis is crossed with y instead, since the cross product of nearly
    // parallel vectors is too short to normalize well.
    const Vector3 other = std::fabs(d.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
    return glm::normalize(glm::cross(d, other));
}

} // namespace

ParticleSystem::~ParticleSystem() {
    RenderRegistry::Remove(RenderRegistry::Get().particles, this);
}

void ParticleSystem::Start() {
    // The pool is made here, once the settings are in, not on the first burst.
    EnsurePool();
    if (PlayOnAwake)
        Play();
}

void ParticleSystem::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().particles, this);
}

void ParticleSystem::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().particles, this);
}

// Only ever grows the pool; a lowered MaxParticles is enforced by Emit. A negative setting counts
// as 0.
void ParticleSystem::EnsurePool() {
    const size_t capacity = static_cast<size_t>(std::max(MaxParticles, 0));
    if (particles.capacity() < capacity)
        particles.reserve(capacity);
}

// A state of 0 means "not seeded yet". It must not be 0 afterwards either, because the shifts
// below would turn zero into zero for ever.
float ParticleSystem::Next() {
    if (state == 0) {
        // Seeded on first use, so that a seed set after creation counts.
        const uint64_t seed = Seed != 0 ? static_cast<uint64_t>(static_cast<uint32_t>(Seed))
                                        : static_cast<uint64_t>(GetInstanceID());
        state = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull; // never zero for these seeds
        if (state == 0)
            state = 1;
    }
    // xorshift64*: small, fast, and apart from the game's random source.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    // The top 24 bits fit a float exactly, so the largest result is 1 - 1/2^24 and never rounds up
    // to 1.
    return static_cast<float>((state * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1ull << 24);
}

float ParticleSystem::Between(Vector2 range) {
    return range.x + (range.y - range.x) * Next();
}

bool ParticleSystem::AllowedAtCurrentQuality() const {
    return QualitySettings::GetQualityLevel() >= MinQualityLevel;
}

// Adds its burst to the particles already in flight. Without an emission rate `playing` stays
// false, and the effect is over when the burst has died.
void ParticleSystem::Play() {
    playing = EmissionRate > 0;
    emitDebt = 0;
    Emit(BurstCount);
}

void ParticleSystem::Stop() {
    playing = false;
}

void ParticleSystem::Clear() {
    particles.clear();
    emitDebt = 0;
}

void ParticleSystem::Spawn(Particle& p) {
    const Transform* t = GetTransform();
    Vector3 dir = glm::length(Direction) > 1e-6f ? glm::normalize(Direction) : Vector3(0, 1, 0);
    const float spread = std::clamp(SpreadAngle, 0.0f, 180.0f) * 3.14159265f / 180.0f;
    // Drawing the cosine evenly spreads directions evenly over the cone's cap, with no crowding at
    // its axis. At 180 degrees it runs from 1 down to -1, the whole sphere; at 0 it is 1, straight
    // along `dir`.
    const float cosTheta = 1.0f - Next() * (1.0f - std::cos(spread));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = Next() * 6.2831853f;
    const Vector3 u = Perpendicular(dir);
    const Vector3 v = glm::cross(dir, u);
    dir = dir * cosTheta + (u * std::cos(phi) + v * std::sin(phi)) * sinTheta;

    Vector3 offset(0);
    if (ShapeRadius > 0) {
        // A point of the ball: a direction and a radius weighted to the volume.
        const Vector3 r(Next() * 2 - 1, Next() * 2 - 1, Next() * 2 - 1);
        // The cube root evens out the radius: a draw of 0.125 gives half of it, as the inner half
        // holds an eighth of the volume. A vector near zero has no direction, so the offset stays
        // 0.
        if (glm::length(r) > 1e-6f)
            offset = glm::normalize(r) * (ShapeRadius * std::cbrt(Next()));
    }
    // The transform is read only at birth, so particles in flight do not follow an emitter that
    // moves.
    p.position = t->GetPosition() + t->TransformDirection(offset);
    p.velocity = t->TransformDirection(dir) * Between(Speed);
    p.age = 0;
    // Kept above zero because SizeOf and ColorOf divide by it.
    p.lifetime = std::max(Between(Lifetime), 1e-3f);
    p.size = Between(StartSize);
    p.rotation = Next() * 360.0f;
    p.spin = Between(AngularSpeed);
    if (!Palette.empty()) {
        // With 4 colours a draw of 0.6 gives 2.4, so index 2; the minimum guards against a product
        // rounded up to the size.
        const size_t i = std::min(Palette.size() - 1, static_cast<size_t>(Next() * Palette.size()));
        p.color = Palette[i];
    } else {
        // Each channel has its own draw, so the result need not be an even blend of the two
        // colours.
        p.color = Color(StartColor.r + (StartColor2.r - StartColor.r) * Next(),
                        StartColor.g + (StartColor2.g - StartColor.g) * Next(),
                        StartColor.b + (StartColor2.b - StartColor.b) * Next(),
                        StartColor.a + (StartColor2.a - StartColor.a) * Next());
    }
}

int ParticleSystem::Emit(int count) {
    if (count <= 0 || !AllowedAtCurrentQuality())
        return 0;
    EnsurePool();
    const size_t capacity = static_cast<size_t>(std::max(MaxParticles, 0));
    // With 64 slots and 60 particles alive, a request for 10 makes 4.
    const size_t room = capacity > particles.size() ? capacity - particles.size() : 0;
    const int made = static_cast<int>(std::min(static_cast<size_t>(count), room));
    for (int i = 0; i < made; ++i) {
        particles.emplace_back();
        Spawn(particles.back());
    }
    return made;
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    // Linear over the life: an EndSizeScale of 0.5 gives 0.75 of the size at half time.
    return p.size * (1.0f + (EndSizeScale - 1.0f) * t);
}

Color ParticleSystem::ColorOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    Color c = p.color;
    // With EndAlpha 0, a quarter of the alpha is left after three quarters of the life.
    c.a = p.color.a * (1.0f + (EndAlpha - 1.0f) * t);
    return c;
}

void ParticleSystem::Simulate(float dt) {
    if (!AllowedAtCurrentQuality()) {
        // The level turned effects off: what flies goes, nothing new comes.
        particles.clear();
        emitDebt = 0;
        return;
    }
    if (dt <= 0)
        return;
    // Finished particles give their slots up first (the last live one moves in).
    for (size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // `i` stays put, so the particle moved in is aged in this same step. The order of the
            // particles changes.
            p = particles.back();
            particles.pop_back();
            continue;
        }
        p.velocity += Gravity * dt;
        // Held at 0, so that a long frame stops a particle instead of reversing it: a drag of 5
        // over 0.25 s would give -0.25.
        if (Drag > 0)
            p.velocity *= std::max(0.0f, 1.0f - Drag * dt);
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
        ++i;
    }
    if (playing && EmissionRate > 0) {
        // Carries fractions over: 30 per second at 1/60 s adds 0.5 a frame, so one particle every
        // second frame. Those that find no room are dropped, not owed. Emission follows the ageing
        // loop, so new particles start at age 0 and use slots just freed.
        emitDebt += EmissionRate * dt;
        const int due = static_cast<int>(emitDebt);
        emitDebt -= static_cast<float>(due);
        Emit(due);
    }
}

void ParticleSystem::Update() {
    Simulate(UnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

FF_TYPE(ParticleSystem, "Engine.ParticleSystem", Behaviour) {
    // Each Range belongs to the Field right before it; keep the pairs together when adding
    // settings.
    t.Field("MaxParticles", &ParticleSystem::MaxParticles)
        .Range(0, 4096)
        .Field("PlayOnAwake", &ParticleSystem::PlayOnAwake)
        .Field("EmissionRate", &ParticleSystem::EmissionRate)
        .Range(0, 10000)
        .Field("BurstCount", &ParticleSystem::BurstCount)
        .Range(0, 4096)
        .Field("Lifetime", &ParticleSystem::Lifetime)
        .Field("Speed", &ParticleSystem::Speed)
        .Field("Direction", &ParticleSystem::Direction)
        .Field("SpreadAngle", &ParticleSystem::SpreadAngle)
        .Range(0, 180)
        .Field("ShapeRadius", &ParticleSystem::ShapeRadius)
        .Field("Gravity", &ParticleSystem::Gravity)
        .Field("Drag", &ParticleSystem::Drag)
        .Field("StartSize", &ParticleSystem::StartSize)
        .Field("EndSizeScale", &ParticleSystem::EndSizeScale)
        .Field("AngularSpeed", &ParticleSystem::AngularSpeed)
        .Field("StartColor", &ParticleSystem::StartColor)
        .Field("StartColor2", &ParticleSystem::StartColor2)
        .Field("EndAlpha", &ParticleSystem::EndAlpha)
        .Field("Palette", &ParticleSystem::Palette)
        .Field("Texture", &ParticleSystem::Texture)
        .Field("SortingOrder", &ParticleSystem::SortingOrder)
        .Field("UnscaledTime", &ParticleSystem::UnscaledTime)
        .Field("MinQualityLevel", &ParticleSystem::MinQualityLevel)
        .Field("Seed", &ParticleSystem::Seed)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop);
}

} // namespace Engine
