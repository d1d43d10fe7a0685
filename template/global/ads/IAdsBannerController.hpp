/*
 * Defines what a banner can ask of its controller: a promoted app's name and splash picture, and
 * the way to its store page.
 */
#pragma once
#include "template/common/panel_manager/ui/IUIController.hpp"

#include <string>

namespace Engine {
class Texture;
}

namespace Quorvane::Template::Global::Ads {

class AppInfo;

class IAdsBannerController : public virtual Common::PanelManager::UI::IUIController {
    FF_INTERFACE(IAdsBannerController)
public:
    virtual std::string GetName(AppInfo* appInfo) = 0;
    virtual Engine::Texture* GetSplash(AppInfo* appInfo) = 0;
    virtual void Download(AppInfo* appInfo) = 0;
};

} // namespace Quorvane::Template::Global::Ads
