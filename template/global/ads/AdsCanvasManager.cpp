#include "template/global/ads/AdsCanvasManager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace Quorvane::Template::Global::Ads {

void AdsCanvasManager::PostResolved() {
    Invoke([this] { Activate(); }, 0.1f);
}

void AdsCanvasManager::Activate() {
    Engine::GameObject* go = GetGameObject();
    go->SetActive(true);
    // The canvas is kept switched off in the scene so that nothing of it
    // shows in the frames before the page has hidden itself.
    if (auto* canvas = go->GetComponent<Engine::Canvas>())
        canvas->SetEnabled(true);
}

FF_TYPE(AdsCanvasManager, "Quorvane.Template.Global.Ads.AdsCanvasManager", Engine::Behaviour) {
    t.Implements<Kestrin::Core::IPostResolved>().Singleton();
}

} // namespace Quorvane::Template::Global::Ads
