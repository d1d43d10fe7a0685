#pragma once
#include "template/common/input/IInputManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <map>
#include <string>
#include <vector>

namespace Quorvane::Template::Common::Input {

// Holds the switch that tells on-screen controls whether physical inputs
// are in use. Every start begins with the switch off.
class StandaloneInputsManager : public Engine::Behaviour, public Kestrin::Core::IPostResolved {
    FF_OBJECT(StandaloneInputsManager)
public:
    // The preference key declared for the switch; the switch is not stored.
    static constexpr const char* Key = "UseStandaloneInputs";
    static const std::vector<InputType> AxisInputs;

    // Scene configuration; read by nothing yet.
    float Sensivity = 1;

    void PostResolved() override;
    // For a settings control.
    void ChangeUseStandaloneInputsStatus(bool status);
    const std::map<InputType, float>& LastValues() const { return lastValues; }

private:
    IInputManager* inputManager = nullptr;
    std::map<InputType, float> lastValues;
};

} // namespace Quorvane::Template::Common::Input
