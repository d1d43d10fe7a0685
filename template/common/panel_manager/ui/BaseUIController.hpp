#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

// Base of every screen controller. Subclasses override the calls and call
// the base where they need IsOpened.
class BaseUIController : public Engine::Behaviour, public virtual IUIController {
    FF_OBJECT(BaseUIController)
public:
    void OnOpen() override { IsOpened = true; }
    void OnClose() override { IsOpened = false; }
    void OnFocus() override {}
    void OnFocusLost() override {}
    void OnClosedByBackButton() override {}

protected:
    // True between OnOpen and OnClose.
    bool IsOpened = false;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
