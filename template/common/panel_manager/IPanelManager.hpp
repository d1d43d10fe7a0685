#pragma once
#include "template/common/panel_manager/IUIHider.hpp"
#include "template/common/panel_manager/ui/IView.hpp"
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Common::PanelManager {

// The per-scene owner of the open views: one content view, one toolbar, one
// banner and a stack of pop-ups, their focus, hiding, and the back key.
class IPanelManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IPanelManager)
public:
    // Throw std::out_of_range for a view type outside the four, before any change.
    virtual void OpenPanel(UI::IView* view) = 0;
    virtual void ClosePanel(UI::IView* view) = 0;
    virtual UI::IView* GetCurrentOpenedContentView() = 0;
    virtual bool IsHaveOpenedPopup() = 0;
    // Hides content, toolbar and pop-ups on behalf of `hider` (holds may repeat).
    virtual void HideUI(IUIHider* hider) = 0;
    // Releases one hold of `hider`; the interface shows again once no hold is left.
    virtual void UnhideUI(IUIHider* hider) = 0;
    // Closes every pop-up (top first), the content and the toolbar; the banner stays.
    virtual void CloseAllPanels() = 0;
    virtual void ResetActiveInputCallers() = 0;
    // Forgets the remembered returnable panels.
    virtual void ResetViewCache() = 0;
    // One press of the back key; true when the press was consumed.
    virtual bool TryProcessBackButtonClick() = 0;
};

} // namespace Quorvane::Template::Common::PanelManager
