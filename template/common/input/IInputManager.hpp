#pragma once
#include "template/common/input/Input.hpp"
#include "template/common/input/InputType.hpp"
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Common::Input {

// The logical input channels, one per InputType, each carrying a value in
// [-1, 1]; repeats of the same value are swallowed. Operations on None or on
// a value outside the enum throw std::out_of_range.
class IInputManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IInputManager)
public:
    // Whether physical (standalone) inputs are in use; most on-screen controls then fall silent.
    virtual bool GetStandaloneInputsStatus() = 0;
    virtual void SetStandaloneInputsStatus(bool status) = 0;
    virtual void SubscribeToInputEvent(InputType type, const InputAction& action, bool callWithLastInput) = 0;
    virtual void UnsubscribeFromInputEvent(InputType type, const InputAction& action) = 0;
    // Clamped to [-1, 1].
    virtual void RaiseInputEvent(InputType type, float value) = 0;
    // True is 1, false is 0.
    virtual void RaiseLogicalInputEvent(InputType type, bool value) = 0;
};

} // namespace Quorvane::Template::Common::Input
