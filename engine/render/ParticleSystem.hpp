#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <vector>

namespace Engine {

class Texture;

// Short bursts and streams of camera-facing quads: coin sparkles, confetti,
// dust. Everything about their look is settings, so a new effect is an object
// template, not code. The particles live in a pool made once to
// `MaxParticles`: emitting more than that drops the extra ones instead of
// growing it, and a finished particle's slot is taken by the next one, so a
// frame with effects allocates nothing. Drawn in the transparent pass.
class ParticleSystem : public Behaviour {
    FF_OBJECT(ParticleSystem)
public:
    struct Particle {
        Vector3 position{0};
        Vector3 velocity{0};
        float age = 0;
        float lifetime = 1;
        float size = 1;
        float rotation = 0; // degrees about the view axis
        float spin = 0;     // degrees per second
        Engine::Color color{1, 1, 1, 1};
    };

    // Settings.
    int MaxParticles = 64;
    // Emit a burst (Play) on the first frame.
    bool PlayOnAwake = false;
    // Particles per second while playing; 0: bursts only.
    float EmissionRate = 0;
    // Particles emitted at once by Play.
    int BurstCount = 10;
    // Ranges are (min, max), each particle picks in between.
    Vector2 Lifetime{0.6f, 1.0f};
    Vector2 Speed{1.0f, 2.0f};
    // Emission direction in the emitter's space, and the cone's half angle
    // about it in degrees (180: every direction).
    Vector3 Direction{0, 1, 0};
    float SpreadAngle = 180;
    // Particles start anywhere inside a sphere of this radius.
    float ShapeRadius = 0;
    // World-space acceleration, units per second squared.
    Vector3 Gravity{0, 0, 0};
    // The share of its speed a particle loses per second.
    float Drag = 0;
    Vector2 StartSize{0.1f, 0.1f};
    // Size at the end of its life relative to its start.
    float EndSizeScale = 1;
    Vector2 AngularSpeed{0, 0};
    // Each particle starts with a colour between the two (per channel), and
    // fades towards EndAlpha times its own alpha.
    Engine::Color StartColor{1, 1, 1, 1};
    Engine::Color StartColor2{1, 1, 1, 1};
    float EndAlpha = 0;
    // Confetti: when given, each particle takes one of these colours instead.
    std::vector<Engine::Color> Palette;
    Ref<Engine::Texture> Texture; // none: plain quads
    int SortingOrder = 0;
    // Runs on unscaled time, so the effect plays on while the game stands still
    // (a win's confetti over the paused result screen).
    bool UnscaledTime = false;
    // Quality levels below this one emit nothing and drop what flies, for
    // effects that cost frames; 0 keeps it at every level.
    int MinQualityLevel = 1;
    // Seed of the emitter's own random stream; 0 takes the object's id. Effects
    // never draw from the game's random source, so they change no gameplay.
    int Seed = 0;

    // Emits BurstCount particles and starts the stream, if any.
    void Play();
    // Ends the stream; the particles in flight finish their lives.
    void Stop();
    // Removes every particle at once.
    void Clear();
    // Emits `count` particles now, as many as the pool has room for; returns how many.
    int Emit(int count);

    bool IsPlaying() const { return playing; }
    // Playing or with particles in flight.
    bool IsAlive() const { return playing || !particles.empty(); }
    int ParticleCount() const { return static_cast<int>(particles.size()); }
    const std::vector<Particle>& Particles() const { return particles; }
    // How a particle looks at its age: its size and its faded colour.
    float SizeOf(const Particle& p) const;
    Engine::Color ColorOf(const Particle& p) const;
    // Whether the current quality level lets this emitter run.
    bool AllowedAtCurrentQuality() const;
    // Advances by `dt` seconds; called every frame with the frame's time.
    void Simulate(float dt);

    ~ParticleSystem() override;

protected:
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void EnsurePool();
    float Next(); // [0, 1)
    float Between(Vector2 range);
    void Spawn(Particle& p);

    std::vector<Particle> particles; // the live ones; capacity MaxParticles
    uint64_t state = 0;
    float emitDebt = 0;
    bool playing = false;
};

} // namespace Engine
