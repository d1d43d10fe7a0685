#pragma once
#include "template/kestrin/core/IBean.hpp"

#include <functional>
#include <string>

namespace Quorvane::Template::Global::Ads {

// The app's own advertising of other apps, for when the ad network is out of reach.
class IOfflineAdsManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IOfflineAdsManager)
public:
    // Opens the store page of the app `packageName` names; a name that is not
    // a package name is logged and opens nothing.
    virtual void GoToStore(const std::string& packageName) = 0;
    virtual void ToggleBanner(bool show) = 0;
    // A full-screen promotion; `closeCallback` runs once when the page closes.
    virtual void ShowInterstitial(std::function<void()> closeCallback) = 0;
};

} // namespace Quorvane::Template::Global::Ads
