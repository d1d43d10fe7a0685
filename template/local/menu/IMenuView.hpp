/*
 * Declares the menu screen as other screens open it, and the controller call through which its
 * Start button reaches the level flow.
 */
#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"
#include "template/common/panel_manager/ui/IView.hpp"

namespace Quorvane::Template::Local::Menu {

class IMenuView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(IMenuView)
};

class IMenuUIController : public virtual Common::PanelManager::UI::IUIController {
    FF_INTERFACE(IMenuUIController)
public:
    virtual void StartClicked() = 0;
};

} // namespace Quorvane::Template::Local::Menu
