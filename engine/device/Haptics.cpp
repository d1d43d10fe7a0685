#include "engine/device/Haptics.hpp"

#include "engine/core/util/Log.hpp"

#include <algorithm>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <SDL.h>
#endif

namespace Engine {

namespace {

Haptics::Output output;

#ifndef __EMSCRIPTEN__
// Opened on the first vibration, and only in a run with a window: headless
// runs and tests never start the haptic subsystem.
struct Motor {
    bool tried = false;
    SDL_Haptic* device = nullptr;

    SDL_Haptic* Get() {
        if (tried)
            return device;
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            return nullptr; // not tried yet: a window may still come
        tried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0)
            return nullptr;
        if (SDL_NumHaptics() < 1)
            return nullptr;
        device = SDL_HapticOpen(0);
        if (device && SDL_HapticRumbleInit(device) != 0) {
            SDL_HapticClose(device);
            device = nullptr;
        }
        if (device)
            Log::Info("Haptics: vibrating through {0}",
                      SDL_HapticName(0) ? SDL_HapticName(0) : "a haptic device");
        return device;
    }
};
Motor motor;
#endif

void PlatformVibrate(const int* pattern, size_t count, float strength) {
#ifdef __EMSCRIPTEN__
    (void)strength;
    MAIN_THREAD_EM_ASM(
        {
            if (!navigator.vibrate)
                return;
            var p = [];
            for (var i = 0; i < $1; i++)
                p.push(HEAP32[($0 >> 2) + i]);
            navigator.vibrate(p);
        },
        pattern, static_cast<int>(count));
#else
    SDL_Haptic* device = motor.Get();
    if (!device)
        return;
    // A rumble has no pauses: it lasts as long as the pattern's on times together.
    Uint32 on = 0;
    for (size_t i = 0; i < count; i += 2)
        on += static_cast<Uint32>(std::max(pattern[i], 0));
    if (on > 0)
        SDL_HapticRumblePlay(device, std::clamp(strength, 0.0f, 1.0f), on);
#endif
}

} // namespace

void Haptics::Vibrate(const int* pattern, size_t count, float strength) {
    if (!pattern || count == 0)
        return;
    if (output)
        output(pattern, count, strength);
    else
        PlatformVibrate(pattern, count, strength);
}

bool Haptics::HasDevice() {
    if (output)
        return true;
#ifdef __EMSCRIPTEN__
    return MAIN_THREAD_EM_ASM_INT({ return navigator.vibrate ? 1 : 0; }) != 0;
#else
    return motor.Get() != nullptr;
#endif
}

void Haptics::SetOutput(Output o) {
    output = std::move(o);
}

} // namespace Engine
