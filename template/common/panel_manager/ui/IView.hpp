#pragma once
#include "template/common/panel_manager/ui/ViewType.hpp"
#include "template/global/sound/ISoundPauseChanger.hpp"
#include "template/kestrin/core/IBean.hpp"

namespace Engine {
class GameObject;
}

namespace Quorvane::Template::Common::PanelManager::UI {

class IUIController;

// The contract of every screen, of the loading screen and of the offline ad
// views. The panel manager activates and deactivates GetGameObject(); a
// pop-up is the key of the sound pause it holds while open.
class IView : public virtual Kestrin::Core::IBean, public virtual Global::Sound::ISoundPauseChanger {
    FF_INTERFACE(IView)
public:
    virtual void Open() = 0;
    virtual void Close() = 0;
    // The view has become the one the user works with.
    virtual void OnFocus() = 0;
    // Another view now covers or replaces it.
    virtual void OnFocusLost() = 0;
    // None when the view has no controller.
    virtual IUIController* GetCurrentController() = 0;
    virtual Engine::GameObject* GetGameObject() const = 0;
    virtual ViewType GetViewType() = 0;
    // Opened as a pop-up, whether it takes focus from what lies under it.
    virtual bool IsOverlapFocus() = 0;
    // Whether the view counts as open.
    virtual bool IsActive() = 0;
    // Returns the view's on-screen input controls to rest.
    virtual void ResetInputCallers() = 0;
    // Whether the back key may close it; for a content view, whether the back key may act at all.
    virtual bool CanBeClosedWithBackButton() = 0;
    // The back key has just closed or replaced this view.
    virtual void ClosedByBackButton() = 0;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
