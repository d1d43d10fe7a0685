/*
 * Draws floats, integers, points and rotations from one shared 64-bit Mersenne Twister. Each draw
 * advances that engine, so adding, removing or reordering calls changes the values that follow.
 * InitState restarts the sequence and records the seed.
 */
#include "engine/core/util/Random.hpp"

#include <cmath>

namespace Engine {

// A function-local static is built on first use, so the engine also works during static
// initialisation.
std::mt19937_64& Random::Generator() {
    static std::mt19937_64 e(12345);
    return e;
}

namespace {
uint64_t& LastSeed() {
    static uint64_t seed = 12345;
    return seed;
}
std::function<void(uint64_t)>& SeedListener() {
    static std::function<void(uint64_t)> listener;
    return listener;
}
} // namespace

void Random::InitState(uint64_t seed) {
    Generator().seed(seed);
    // Stored before the listener runs, so Seed() already gives the new value there.
    LastSeed() = seed;
    if (const auto& listener = SeedListener())
        listener(seed);
}

uint64_t Random::Seed() {
    return LastSeed();
}

void Random::SetSeedListener(std::function<void(uint64_t)> listener) {
    SeedListener() = std::move(listener);
}

float Random::Value() {
    // 24 random bits over 2^24 - 1, so both 0 and 1 can come out.
    const uint64_t bits = Generator()() >> 40;
    return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

int Random::Range(int min, int max) {
    if (max <= min)
        return min;
    // The distribution includes both its ends, hence max - 1: Range(0, 3) gives 0, 1 or 2.
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(Generator());
}

// Independent normal components favour no direction, so scaling the vector to length 1 gives an
// even spread. Near-zero vectors are drawn again, as dividing by their length would be unstable.
Vector3 Random::OnUnitSphere() {
    std::normal_distribution<float> n(0.0f, 1.0f);
    for (;;) {
        Vector3 v(n(Generator()), n(Generator()), n(Generator()));
        const float l = glm::length(v);
        if (l > 1e-6f)
            return v / l;
    }
}

Vector3 Random::InsideUnitSphere() {
    // Volume grows with the cube of the radius; the cube root keeps points from crowding the
    // centre. A Value of 0.125 gives radius 0.5.
    const float r = std::cbrt(Value());
    return OnUnitSphere() * r;
}

Vector2 Random::InsideUnitCircle() {
    const float a = Range(0.0f, 6.28318530718f);
    // Area grows with the square of the radius, so a Value of 0.25 gives radius 0.5.
    const float r = std::sqrt(Value());
    return {std::cos(a) * r, std::sin(a) * r};
}

Quaternion Random::Rotation() {
    // Uniform over rotations (Shoemake).
    const float u1 = Value(), u2 = Range(0.0f, 6.28318530718f), u3 = Range(0.0f, 6.28318530718f);
    const float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return glm::normalize(Quaternion(a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)));
}

} // namespace Engine
