#pragma once
#include "app/gallery/GalleryView.hpp"

#include "template/global/loading/ILoadingView.hpp"

#include "engine/ui/Widgets.hpp"

namespace App::Gallery {

// On the object of a button: a click opens (or closes) a view.
class ViewButton : public Engine::Behaviour {
    FF_OBJECT(ViewButton)
public:
    Engine::Ref<GalleryView> view;
    bool close = false;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    int listener = 0;
};

// On the object of a button: a click shows the global loading screen for a
// few seconds of unscaled time.
class LoadingButton : public Engine::Behaviour, public virtual Quorvane::Template::Kestrin::Core::IBean {
    FF_OBJECT(LoadingButton)
public:
    float ShowSeconds = 3;
    std::string SceneName;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    Quorvane::Template::Global::Loading::ILoadingView* loadingView = nullptr;
    int listener = 0;
    double closeAt = -1;
};

} // namespace App::Gallery
