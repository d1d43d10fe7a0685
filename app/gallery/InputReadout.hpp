#pragma once
#include "app/gallery/GalleryTouchPad.hpp"
#include "app/gallery/GalleryView.hpp"

#include "template/common/input/IInputManager.hpp"
#include "template/common/input/additional_components/PinchPad.hpp"

#include "engine/ui/Text.hpp"

#include <map>
#include <vector>

namespace Quorvane::Template::Common::PanelManager {
class PanelManager;
}

namespace App::Gallery {

// Writes the value of every input channel, the pinch, the touch pad's own
// values and the focus of the gallery's views into a label, every frame.
class InputReadout : public Engine::Behaviour, public Quorvane::Template::Kestrin::Core::IPostResolved {
    FF_OBJECT(InputReadout)
public:
    Engine::Ref<Engine::Text> text;
    Engine::Ref<Quorvane::Template::Common::Input::AdditionalComponents::PinchPad> pinch;
    Engine::Ref<GalleryTouchPad> touchPad;
    std::vector<Engine::Ref<GalleryView>> views;

    void PostResolved() override;
    float Value(Quorvane::Template::Common::Input::InputType type) const;

protected:
    void LateUpdate() override;

private:
    Quorvane::Template::Common::Input::IInputManager* inputManager = nullptr;
    std::map<Quorvane::Template::Common::Input::InputType, float> values;
};

} // namespace App::Gallery
