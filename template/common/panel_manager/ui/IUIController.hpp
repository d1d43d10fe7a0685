#pragma once
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

// The logic half of a screen: told when its view opens, closes, gains or loses
// focus, or is closed by the back key.
class IUIController : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IUIController)
public:
    virtual void OnOpen() = 0;
    virtual void OnClose() = 0;
    virtual void OnFocus() = 0;
    virtual void OnFocusLost() = 0;
    virtual void OnClosedByBackButton() = 0;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
