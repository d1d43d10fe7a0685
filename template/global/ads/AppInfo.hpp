#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/render/Texture.hpp"

#include <string>

namespace Quorvane::Template::Global::Ads {

// An app the offline advertising promotes, a data asset:
// {"type": "Quorvane.Template.Global.Ads.AppInfo", "appName": "...", "feedbackCount": 1200, "rate": 4.2,
//  "icon": "@...png", "fullScreenSplash": "@...png", "bannerSplash": "@...png", "packageName":
//  "com.example.app"}
class AppInfo : public Engine::Asset {
    FF_OBJECT(AppInfo)
public:
    const std::string& AppName() const { return appName; }
    int FeedbackCount() const { return feedbackCount; }
    float Rate() const { return rate; }
    Engine::Texture* Icon() const { return icon.Get(); }
    Engine::Texture* FullScreenSplash() const { return fullScreenSplash.Get(); }
    Engine::Texture* BannerSplash() const { return bannerSplash.Get(); }
    const std::string& PackageName() const { return packageName; }

    // Set up in code (tests).
    void Set(std::string name, int feedbacks, float rating, std::string package) {
        appName = std::move(name);
        feedbackCount = feedbacks;
        rate = rating;
        packageName = std::move(package);
    }

private:
    std::string appName;
    int feedbackCount = 0;
    float rate = 0;
    Engine::Ref<Engine::Texture> icon;
    Engine::Ref<Engine::Texture> fullScreenSplash;
    Engine::Ref<Engine::Texture> bannerSplash;
    std::string packageName;
};

} // namespace Quorvane::Template::Global::Ads
