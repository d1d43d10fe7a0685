/*
 * Keeps one Input per channel, at the index equal to its enum value, and passes a raise on only
 * when it changes the channel's last value. The channels are built once, by PostResolved or by a
 * subscription that comes earlier; raising or unsubscribing before that throws std::out_of_range.
 * The standalone inputs manager only forwards its switch to the injected input manager, which
 * holds the flag.
 */
#include "template/common/input/InputManager.hpp"

#include "template/common/input/StandaloneInputsManager.hpp"
#include "template/global/preference/IPreferenceManager.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Quorvane::Template::Common::Input {

namespace {
constexpr InputType AllTypes[] = {InputType::None,     InputType::Jump,  InputType::Horizontal,
                                  InputType::Vertical, InputType::Fire1, InputType::Interact};
}

// Rejects only negative values, such as None at -1. A value past the last channel, such as 5,
// passes here and is caught by the callers' at().
size_t InputManager::Index(InputType type) {
    const int value = static_cast<int>(type);
    if (value < 0)
        throw std::out_of_range("InputManager: input type " + std::to_string(value) + " has no channel");
    return static_cast<size_t>(value);
}

void InputManager::FillInputsArray() {
    int largest = -1;
    for (InputType t : AllTypes)
        largest = std::max(largest, static_cast<int>(t));
    inputs.clear();
    // The largest value is Interact at 4, so there are five slots, 0 to 4. A gap in the enum
    // values would leave a null slot that At would dereference.
    inputs.resize(static_cast<size_t>(largest + 1));
    for (InputType t : AllTypes)
        if (t != InputType::None)
            inputs[static_cast<size_t>(t)] = std::make_unique<Input>(t);
}

// Channels that already exist are kept, since refilling would drop their subscribers and last
// values.
void InputManager::PostResolved() {
    if (inputs.empty())
        FillInputsArray();
}

void InputManager::SubscribeToInputEvent(InputType type, const InputAction& action, bool callWithLastInput) {
    // Subscribers may arrive before the start-up call.
    if (inputs.empty())
        FillInputsArray();
    At(type).Subscribe(action, callWithLastInput);
}

void InputManager::UnsubscribeFromInputEvent(InputType type, const InputAction& action) {
    At(type).Unsubscribe(action);
}

void InputManager::RaiseInputEvent(InputType type, float value) {
    Input& input = At(type);
    // Clamping comes before the comparison, so 1.5 raised on a channel already at 1 becomes 1 and
    // counts as a repeat.
    value = std::clamp(value, -1.0f, 1.0f);
    if (value == input.GetLastValue())
        return;
    input.Raise(value);
}

void InputManager::RaiseLogicalInputEvent(InputType type, bool value) {
    Input& input = At(type);
    const float v = value ? 1.0f : 0.0f;
    // A channel starts at 0, so a first raise of false reaches no subscriber.
    if (v == input.GetLastValue())
        return;
    input.Raise(v);
}

const std::vector<InputType> StandaloneInputsManager::AxisInputs = {InputType::Horizontal,
                                                                    InputType::Vertical};

void StandaloneInputsManager::PostResolved() {
    // Not restored from the stored preferences: every start begins with it off.
    if (inputManager)
        inputManager->SetStandaloneInputsStatus(false);
    lastValues.clear();
    for (InputType t : AllTypes)
        lastValues[t] = 0;
}

void StandaloneInputsManager::ChangeUseStandaloneInputsStatus(bool status) {
    if (inputManager)
        inputManager->SetStandaloneInputsStatus(status);
}

FF_TYPE(InputManager, "Quorvane.Template.Common.Input.InputManager", Engine::Behaviour) {
    t.Implements<IInputManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<Global::Preference::IPreferenceManager>();
}

FF_TYPE(StandaloneInputsManager, "Quorvane.Template.Common.Input.StandaloneInputsManager",
        Engine::Behaviour) {
    t.Implements<Kestrin::Core::IPostResolved>()
        .Field("Sensivity", &StandaloneInputsManager::Sensivity)
        .Inject("inputManager", &StandaloneInputsManager::inputManager);
}

} // namespace Quorvane::Template::Common::Input
