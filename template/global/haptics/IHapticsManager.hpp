#pragma once
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Global::Haptics {

// What the player feels: a light tick, a hard knock, a little celebration.
enum class HapticType { Tick = 0, Impact = 1, Success = 2 };

// The vibration of the device, switched on and off by the player ("Vibration"
// in the settings, stored through the preference service).
class IHapticsManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IHapticsManager)
public:
    // Vibrates the pattern of `type`, unless the player switched vibration off.
    virtual void Play(HapticType type) = 0;
    virtual bool IsVibrationEnabled() = 0;
    // Applies and stores the choice.
    virtual void SetVibrationEnabled(bool enabled) = 0;
};

} // namespace Quorvane::Template::Global::Haptics
