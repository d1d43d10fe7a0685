/*
 * Declares the manager that owns the input channels and the standalone inputs flag. Both raise
 * methods and unsubscription reach a channel through At, which combines the check in Index with
 * the bounds check of the vector, while subscription first makes sure that the channels exist.
 */
#pragma once
#include "template/common/input/IInputManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <memory>
#include <vector>

namespace Quorvane::Template::Common::Input {

class InputManager : public Engine::Behaviour, public IInputManager, public Kestrin::Core::IPostResolved {
    FF_OBJECT(InputManager)
public:
    void PostResolved() override;

    bool GetStandaloneInputsStatus() override { return useStandaloneInputs; }
    void SetStandaloneInputsStatus(bool status) override { useStandaloneInputs = status; }
    void SubscribeToInputEvent(InputType type, const InputAction& action, bool callWithLastInput) override;
    void UnsubscribeFromInputEvent(InputType type, const InputAction& action) override;
    void RaiseInputEvent(InputType type, float value) override;
    void RaiseLogicalInputEvent(InputType type, bool value) override;

    // The channel of `type` (std::out_of_range for None, an unknown value, or before the channels exist).
    const Input& Channel(InputType type) const { return *inputs.at(Index(type)); }

private:
    void FillInputsArray();
    static size_t Index(InputType type);
    Input& At(InputType type) { return *inputs.at(Index(type)); }

    // Empty means not built yet; FillInputsArray replaces the whole vector, which ends any
    // reference obtained from Channel.
    std::vector<std::unique_ptr<Input>> inputs;
    // Only stored and reported here: raises do not consult it, so callers must check it
    // themselves.
    bool useStandaloneInputs = false;
};

} // namespace Quorvane::Template::Common::Input
