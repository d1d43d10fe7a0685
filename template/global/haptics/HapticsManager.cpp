/*
 * Turns a haptic type into a vibration pattern with a strength and plays it on the device while
 * the player's setting allows it. The setting is held in memory, read from the preference service
 * in PostResolved and written back at each change. Without a preference service it starts switched
 * on and lasts only as long as this object.
 */
#include "template/global/haptics/HapticsManager.hpp"

#include "template/common/keys/OptionsKeysContainer.hpp"

#include "engine/core/time/Time.hpp"
#include "engine/device/Haptics.hpp"

namespace Quorvane::Template::Global::Haptics {

using Common::KeysContrainers::OptionsKeysContainer;

namespace {

// Milliseconds on, off, on...
constexpr int TickPattern[] = {15};
constexpr int ImpactPattern[] = {80};
constexpr int SuccessPattern[] = {40, 60, 40, 60, 120};

} // namespace

void HapticsManager::PostResolved() {
    if (preferenceManager)
        vibrationEnabled = preferenceManager->LoadValue<bool>(OptionsKeysContainer::VibrationKey, true);
}

void HapticsManager::SetVibrationEnabled(bool enabled) {
    vibrationEnabled = enabled;
    if (preferenceManager)
        preferenceManager->SaveValue<bool>(OptionsKeysContainer::VibrationKey, enabled);
}

void HapticsManager::Play(HapticType type) {
    if (!vibrationEnabled)
        return;
    switch (type) {
    case HapticType::Tick: {
        const double now = Engine::Time::UnscaledTime();
        // The negative start value lets the first tick through even at time 0. With a spacing of
        // 0.05, a tick at 1.00 plays, one at 1.03 is dropped without moving lastTick, and one at
        // 1.06 plays.
        if (lastTick >= 0 && now - lastTick < MinTickSpacing)
            return;
        lastTick = now;
        Engine::Haptics::Vibrate(TickPattern, 0.35f);
        break;
    }
    case HapticType::Impact:
        Engine::Haptics::Vibrate(ImpactPattern, 1.0f);
        break;
    case HapticType::Success:
        Engine::Haptics::Vibrate(SuccessPattern, 0.7f);
        break;
    }
}

FF_TYPE(HapticsManager, "Quorvane.Template.Global.Haptics.HapticsManager", Engine::Behaviour) {
    t.Implements<IHapticsManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<Preference::IPreferenceManager>()
        .Inject("preferenceManager", &HapticsManager::preferenceManager);
}

} // namespace Quorvane::Template::Global::Haptics
