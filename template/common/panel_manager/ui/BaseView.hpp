#pragma once
#include "template/common/panel_manager/IPanelManager.hpp"
#include "template/common/panel_manager/ui/IFocusHandler.hpp"
#include "template/common/panel_manager/ui/IUIController.hpp"
#include "template/common/panel_manager/ui/IView.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <vector>

namespace Quorvane::Template::Common::Input::AdditionalComponents {
class InputCaller;
}

namespace Quorvane::Template::Common::PanelManager::UI {

// Base of every screen's view: opens and closes itself through the scene's
// panel manager and passes focus on to its controller and to the focus
// handlers below it. A subclass that overrides an operation calls the base
// first.
// IView is a virtual base so that a screen's own view interface (IMenuView, extending IView)
// and this base share one IView.
class BaseView : public Engine::Behaviour, public virtual IView, public Kestrin::Core::IPostResolved {
    FF_OBJECT(BaseView)
public:
    // Collects the focus handlers and input controls of the whole hierarchy, inactive ones included.
    void PostResolved() override;
    IUIController* GetCurrentController() override = 0;
    ViewType GetViewType() override = 0;
    bool IsOverlapFocus() override { return true; }
    void Open() override;
    void Close() override;
    void OnFocus() override;
    void OnFocusLost() override;
    bool CanBeClosedWithBackButton() override { return true; }
    void ClosedByBackButton() override;

    Engine::GameObject* GetGameObject() const final { return Engine::Behaviour::GetGameObject(); }
    bool IsActive() final { return IsOpened; }
    void ResetInputCallers() final;

    bool HasFocus() const { return InFocus; }

protected:
    // True from the start of Open to the start of Close.
    bool IsOpened = false;
    // True between OnFocus and OnFocusLost.
    bool InFocus = false;
    // The scene's panel manager (injected).
    IPanelManager* PanelManager = nullptr;

private:
    std::vector<Engine::Ref<IFocusHandler>> focusHandlers;
    std::vector<Engine::Ref<Input::AdditionalComponents::InputCaller>> inputCallers;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
