#include "template/common/input/additional_components/InputCaller.hpp"

#include "template/common/input/additional_components/JoystickType.hpp"

namespace Quorvane::Template::Common::Input::AdditionalComponents {

bool InputCaller::Silenced() {
    if (!inputManager)
        return true; // not wired into a context: nothing to raise on
    return inputManager->GetStandaloneInputsStatus() && DisableInStandaloneInputs();
}

void InputCaller::RaiseInput(InputType type, float value) {
    // None is how a control's settings say that it raises nothing on that channel.
    if (type == InputType::None || Silenced())
        return;
    inputManager->RaiseInputEvent(type, Sensitivity * value);
}

void InputCaller::RaiseInput(InputType type, bool value) {
    if (type == InputType::None || Silenced())
        return;
    inputManager->RaiseLogicalInputEvent(type, value);
}

FF_TYPE(InputCaller, "Quorvane.Template.Common.Input.AdditionalComponents.InputCaller", Engine::Behaviour) {
    t.Implements<Kestrin::Core::IBean>()
        .Field("Sensitivity", &InputCaller::Sensitivity)
        .Inject("inputManager", &InputCaller::inputManager, Engine::Visibility::Protected);
}

} // namespace Quorvane::Template::Common::Input::AdditionalComponents
