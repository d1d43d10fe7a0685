/*
 * Declares the pause screen, opened through its view interface, and the controller call behind its
 * Exit button; Resume needs no controller call.
 */
#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"
#include "template/common/panel_manager/ui/IView.hpp"

namespace Quorvane::Template::Local::Pause {

class IPauseView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(IPauseView)
};

class IPauseUIController : public virtual Common::PanelManager::UI::IUIController {
    FF_INTERFACE(IPauseUIController)
public:
    virtual void ExitClicked() = 0;
};

} // namespace Quorvane::Template::Local::Pause
