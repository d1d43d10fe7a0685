/*
 * Picks a random listed app other than the running one and hands it to the banner strip or the
 * full-screen page. Both views are injected and used without a null check, so they must be in
 * place before the first call. Opening a store page is a separate path: package name and host are
 * checked first, and only then is the address built and given to the device.
 */
#include "template/global/ads/OfflineAdsManager.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"
#include "engine/device/Device.hpp"

#include <cctype>
#include <vector>

namespace Quorvane::Template::Global::Ads {

namespace {

// Plain ASCII ranges, so the answer does not depend on the locale and bytes of accented letters
// are refused.
bool Letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Lets through only letters, digits, dots and hyphens, so the setting cannot bring a port, path or
// user part into the address: "shop.example:80" fails on the colon.
bool IsHost(const std::string& host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.' || host.front() == '-')
        return false;
    for (char c : host)
        if (!Letter(c) && !Digit(c) && c != '.' && c != '-')
            return false;
    return true;
}

// Percent-encodes everything but the unreserved characters of an address.
std::string UrlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned so that the shift below gives an index from 0 to 15 for bytes above 127
    // too. A space, 0x20, becomes "%20".
    for (unsigned char c : text) {
        if (Letter(static_cast<char>(c)) || Digit(static_cast<char>(c)) || c == '-' || c == '_' || c == '.' ||
            c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

bool OfflineAdsManager::IsPackageName(const std::string& name) {
    if (name.empty() || name.size() > 255)
        return false;
    int parts = 0;
    size_t start = 0;
    // The bound includes the size itself so that a trailing dot gives one more, empty part: "com."
    // comes back with start 4 and end 4 and is refused. "com.example" yields parts 0 to 3 and 4 to
    // 11, then start 12 ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('.', start);
        if (end == std::string::npos)
            end = name.size();
        // The empty-part test comes first, which keeps name[start] inside the string.
        if (end == start || !Letter(name[start]))
            return false;
        for (size_t i = start; i < end; ++i)
            if (!Letter(name[i]) && !Digit(name[i]) && name[i] != '_')
                return false;
        ++parts;
        start = end + 1;
    }
    return parts >= 2;
}

std::string OfflineAdsManager::StoreAddress(const std::string& packageName) const {
    return "https://" + storeHost + "/store/apps/details?id=" + UrlEncode(packageName);
}

void OfflineAdsManager::GoToStore(const std::string& packageName) {
    // The name comes from shipped data, but it becomes part of an address the
    // platform opens: anything but a plain package name opens nothing.
    if (!IsPackageName(packageName)) {
        Engine::Log::Error("OfflineAdsManager: {0} is not a package name; no store page opened",
                           Engine::Quote(packageName));
        return;
    }
    if (!IsHost(storeHost)) {
        Engine::Log::Error("OfflineAdsManager: {0} is not a store host; no store page opened",
                           Engine::Quote(storeHost));
        return;
    }
    Engine::Device::OpenURL(StoreAddress(packageName));
}

AppInfo* OfflineAdsManager::GetRandomApp() const {
    const AdsApps* list = apps.Get();
    if (!list)
        return nullptr;
    const std::string self = Engine::Device::ApplicationIdentifier();
    std::vector<AppInfo*> candidates;
    // Entries whose reference is empty are skipped along with the running app, so every candidate
    // is a valid pointer.
    for (const auto& ref : list->Apps())
        if (AppInfo* app = ref.Get(); app && app->PackageName() != self)
            candidates.push_back(app);
    // Without candidates there is no valid index to draw, so this comes before the random pick.
    if (candidates.empty())
        return nullptr;
    return candidates[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(candidates.size())))];
}

// Each show draws a new app; the view receives null when no app can be promoted.
void OfflineAdsManager::ToggleBanner(bool show) {
    if (show)
        adsBannerView->Open(GetRandomApp());
    else
        adsBannerView->Close();
}

void OfflineAdsManager::ShowInterstitial(std::function<void()> closeCallback) {
    adsFullScreenView->OpenWithApp(GetRandomApp());
    // The page ends with its close button (or the ads manager's close); the
    // caller hears of it once, so its cover and pause never outlive the page.
    adsFullScreenView->SetOnClosed(std::move(closeCallback));
}

FF_TYPE(OfflineAdsManager, "Quorvane.Template.Global.Ads.OfflineAdsManager", Engine::Behaviour) {
    t.Implements<IOfflineAdsManager>()
        .Singleton()
        .Field("apps", &OfflineAdsManager::apps)
        .Field("storeHost", &OfflineAdsManager::storeHost)
        .Inject("adsFullScreenView", &OfflineAdsManager::adsFullScreenView)
        .Inject("adsBannerView", &OfflineAdsManager::adsBannerView);
}

} // namespace Quorvane::Template::Global::Ads
