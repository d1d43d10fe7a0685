/*
 * Sets up what the ad wrappers share: a mandatory queue to the main thread, and a life token whose
 * expiry turns handlers still queued into no-ops.
 */
#include "template/global/ads/AbstractAdMob.hpp"

#include <stdexcept>

namespace Quorvane::Template::Global::Ads {

AbstractAdMob::AbstractAdMob(MainThreadPost p) : post(std::move(p)), life(std::make_shared<int>(0)) {
    if (!post)
        throw std::invalid_argument("AbstractAdMob: SDK events need a way to the main thread");
}

AbstractAdMob::~AbstractAdMob() = default;

Engine::Ads::AdRequest AbstractAdMob::CreateAdRequest(const std::string& testDeviceId) {
    Engine::Ads::AdRequest::Builder builder;
    // An empty id gives a request without a test device.
    if (!testDeviceId.empty())
        builder.AddTestDevice(testDeviceId);
    return builder.Build();
}

} // namespace Quorvane::Template::Global::Ads
