#pragma once
#include "engine/ads/AdsSdk.hpp"

#include <functional>
#include <memory>
#include <string>

namespace Quorvane::Template::Global::Ads {

// Base of the ad network wrappers: the load-failure flag, ad requests, and
// the hand-over of SDK events to the main thread.
class AbstractAdMob {
public:
    // Queues work for the main thread; callable from any thread.
    using MainThreadPost = std::function<void(std::function<void()>)>;

    explicit AbstractAdMob(MainThreadPost post);
    virtual ~AbstractAdMob();
    AbstractAdMob(const AbstractAdMob&) = delete;
    AbstractAdMob& operator=(const AbstractAdMob&) = delete;

    bool IsFailedToLoad() const { return isFailedToLoad; }
    static Engine::Ads::AdRequest CreateAdRequest(const std::string& testDeviceId);

protected:
    // An SDK event handler that does nothing on the SDK's thread but queue
    // `body` for the main thread, where it runs unless this wrapper is gone.
    // The SDK's events would otherwise replace and destroy ad objects that
    // the main thread is reading at the same moment.
    template <class... A> std::function<void(const A&...)> OnMainThread(std::function<void()> body) {
        return [post = post, life = std::weak_ptr<int>(life), body = std::move(body)](const A&...) {
            post([life, body] {
                if (!life.expired())
                    body();
            });
        };
    }

    bool isFailedToLoad = false;

private:
    MainThreadPost post;
    std::shared_ptr<int> life;
};

} // namespace Quorvane::Template::Global::Ads
