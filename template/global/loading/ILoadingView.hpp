#pragma once
#include "template/common/panel_manager/ui/IView.hpp"

#include <string>

namespace Quorvane::Template::Global::Loading {

// The full-screen loading screen of the global scene. It shows and hides its
// own scene object, never through a panel manager.
class ILoadingView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(ILoadingView)
public:
    using Common::PanelManager::UI::IView::Open;
    // Opens with a background configured for `sceneName`, else a general one.
    virtual void Open(const std::string& sceneName) = 0;
};

} // namespace Quorvane::Template::Global::Loading
