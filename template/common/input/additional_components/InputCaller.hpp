#pragma once
#include "template/common/input/IInputManager.hpp"
#include "template/common/input/InputType.hpp"
#include "template/kestrin/core/IBean.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

// Base of the on-screen controls: applies the control's sensitivity to
// analogue values and silences the control while standalone inputs are in
// use, unless the control opts out.
class InputCaller : public Engine::Behaviour, public virtual Kestrin::Core::IBean {
    FF_OBJECT(InputCaller)
public:
    // Factor of analogue values (scene configuration).
    float Sensitivity = 0;

    // Back to rest: no remembered press, thumb centred, no captured pointer.
    virtual void ResetToDefaultState() {}
    // Sensitivity x value on `type`, unless silenced.
    virtual void RaiseInput(InputType type, float value);
    // The on/off value on `type`, unless silenced; no sensitivity.
    virtual void RaiseInput(InputType type, bool value);
    virtual bool DisableInStandaloneInputs() { return true; }

    IInputManager* GetInputManager() const { return inputManager; }

protected:
    bool Silenced();
    IInputManager* inputManager = nullptr;
};

} // namespace Quorvane::Template::Common::Input::AdditionalComponents
