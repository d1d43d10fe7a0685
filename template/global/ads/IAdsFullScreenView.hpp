#pragma once
#include "template/common/panel_manager/ui/IView.hpp"

#include <functional>

namespace Quorvane::Template::Global::Ads {

class AppInfo;

// The full-screen page: a promoted app, or the cover shown while a network ad comes up.
class IAdsFullScreenView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(IAdsFullScreenView)
public:
    virtual void OpenWithApp(AppInfo* appInfo) = 0;
    virtual void OpenWithLoading() = 0;
    // Runs once, the next time the page closes, then is forgotten.
    virtual void SetOnClosed(std::function<void()> onClosed) = 0;
};

} // namespace Quorvane::Template::Global::Ads
