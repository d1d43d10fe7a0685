#pragma once
#include "template/common/panel_manager/ui/IView.hpp"

namespace Quorvane::Template::Global::Ads {

class AppInfo;

// The banner strip: a promoted app, and the place the network banner takes in the layout.
class IAdsBannerView : public virtual Common::PanelManager::UI::IView {
    FF_INTERFACE(IAdsBannerView)
public:
    using Common::PanelManager::UI::IView::Open;
    virtual void Open(AppInfo* appInfo) = 0;
    virtual void TogglePlaceForBanner(bool status) = 0;
};

} // namespace Quorvane::Template::Global::Ads
