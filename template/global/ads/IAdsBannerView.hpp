#pragma once
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Global::Ads {

class AppInfo;

// The banner strip: a promoted app, and the place the network banner takes in the layout.
class IAdsBannerView : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IAdsBannerView)
public:
    virtual void Open(AppInfo* appInfo) = 0;
    virtual void TogglePlaceForBanner(bool status) = 0;
};

} // namespace Quorvane::Template::Global::Ads
