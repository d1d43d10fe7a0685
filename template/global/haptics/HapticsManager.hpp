#pragma once
#include "template/global/haptics/IHapticsManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Global::Haptics {

class HapticsManager : public Engine::Behaviour, public IHapticsManager, public Kestrin::Core::IPostResolved {
    FF_OBJECT(HapticsManager)
public:
    // Ticks closer together than this are one tick: coins taken in a row buzz,
    // they do not drone.
    static constexpr double MinTickSpacing = 0.05;

    void PostResolved() override;
    void Play(HapticType type) override;
    bool IsVibrationEnabled() override { return vibrationEnabled; }
    void SetVibrationEnabled(bool enabled) override;

    // Injected.
    Preference::IPreferenceManager* preferenceManager = nullptr;

private:
    bool vibrationEnabled = true;
    double lastTick = -1;
};

} // namespace Quorvane::Template::Global::Haptics
