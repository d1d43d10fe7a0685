#pragma once
// The device's vibration motor. A pattern alternates on and off times in
// milliseconds, starting with on, as a page's vibration call takes it. In a
// browser the page vibrates the phone; on a desktop SDL's haptic device
// rumbles when one is attached (a game pad) and nothing happens otherwise.
// Main thread only.
#include <cstddef>
#include <functional>

namespace Engine {

class Haptics {
public:
    // `strength` from 0 to 1, for devices that have one (a page's call has none).
    static void Vibrate(const int* pattern, size_t count, float strength = 1.0f);
    template <size_t N> static void Vibrate(const int (&pattern)[N], float strength = 1.0f) {
        Vibrate(pattern, N, strength);
    }
    // Whether anything can vibrate here (a page always says it can).
    static bool HasDevice();

    // Replaces the platform's motor (tests, a device of another kind); an empty
    // output restores it. The pattern is only valid during the call.
    using Output = std::function<void(const int* pattern, size_t count, float strength)>;
    static void SetOutput(Output output);
};

} // namespace Engine
