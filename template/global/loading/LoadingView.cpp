/*
 * Shows a loading view while a scene loads, driven by the scene manager's events and its own
 * Update. The before-load event stores the awaited name and opens the view; the load event and
 * Update then check whether that scene has arrived, was dropped or still waits for the global
 * scene, and close the view when the wait is over. The percentage is a timed estimate, not the
 * real load progress. Hiding goes through a queue of delayed requests, which have no effect if the
 * view is open again when they fall due.
 */
#include "template/global/loading/LoadingView.hpp"

#include "template/kestrin/core/SceneContext.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"
#include "engine/core/util/Random.hpp"

#include <algorithm>
#include <cmath>

namespace Quorvane::Template::Global::Loading {

const std::array<std::string, 3> LoadingView::hintKeys = {"Hint1", "Hint2", "Hint3"};

using Common::EventController::Action;
using Common::EventController::EventContextType;

void LoadingView::PostResolved() {
    // Shown from the application's start, as authored, until the next frame.
    ScheduleDeactivate(0);
    // Without the scene manager the view opens and closes only by direct calls.
    if (loadSceneManager) {
        loadSceneManager->AddListener<LoadScene::BeforeLoadSceneEvent>(
            Action<LoadScene::SceneEventParametrs>::Bind<&LoadingView::OnBeforeLoadScene>(this),
            EventContextType::Global);
        loadSceneManager->AddListener<LoadScene::LoadSceneEvent>(
            Action<LoadScene::SceneEventParametrs>::Bind<&LoadingView::OnLoadScene>(this),
            EventContextType::Global);
    }
}

void LoadingView::OnBeforeLoadScene(const LoadScene::SceneEventParametrs& parameters) {
    // A name the engine does not know fails at once and nothing follows it.
    if (!Engine::SceneManager::SceneExists(parameters.SceneName))
        return;
    // A newer request replaces the awaited scene, and the name test in OnLoadScene then ignores
    // the older one. Resetting the arrival keeps an earlier scene's state from closing the view
    // for this request.
    awaitedScene = parameters.SceneName;
    awaitedArrived = false;
    arrivedScene = Engine::Scene();
    Open(parameters.SceneName);
}

void LoadingView::OnLoadScene(const LoadScene::SceneEventParametrs& parameters) {
    if (awaitedScene.empty() || parameters.SceneName != awaitedScene)
        return;
    awaitedArrived = true;
    arrivedScene = parameters.Scene;
    // Checked at once, and again from Update if the scene's context is still waiting.
    FollowSceneLoad();
}

void LoadingView::FollowSceneLoad() {
    if (awaitedScene.empty())
        return;
    if (!awaitedArrived) {
        // A scene file that cannot be read drops the scene: no load event will come.
        if (!Engine::SceneManager::GetSceneByName(awaitedScene).IsValid()) {
            // Clearing the name ends the polling; otherwise each update would call Close again and
            // queue another deactivation.
            awaitedScene.clear();
            Close();
        }
        return;
    }
    // A scene context still waiting for the global scene has not started its beans yet.
    if (arrivedScene.IsValid())
        for (Engine::GameObject* root : arrivedScene.GetRootGameObjects())
            if (auto* context = root->GetComponent<Kestrin::Core::SceneContext>())
                if (context->IsWaitingForGlobalScene())
                    return;
    // Reached when no root object holds a waiting context, and also when the arrived scene is no
    // longer valid, so a scene that has gone again does not keep the view open.
    awaitedScene.clear();
    awaitedArrived = false;
    arrivedScene = Engine::Scene();
    Close();
}

void LoadingView::Open() {
    TryOpen(true);
}

// The first pack with the scene's name decides: if it is empty, later packs of the same name are
// not tried. While the view is open the packs are skipped, and the picture, hint and percentage
// stay as they are.
void LoadingView::Open(const std::string& sceneName) {
    if (!isOpened)
        for (const SceneBackgroundsPack& pack : specificBackgroundsPacks) {
            if (pack.SceneName != sceneName)
                continue;
            // A pack without pictures counts as no pack: the general backgrounds serve.
            if (pack.Backgrounds.empty())
                break;
            ShowBackground(pack.Backgrounds);
            TryOpen(false);
            return;
        }
    TryOpen(true);
}

void LoadingView::TryOpen(bool useUniversalBackground) {
    // Only a closed view starts afresh at 2 percent. This includes one closed a moment ago and
    // still on screen: isOpened is true again by the time its pending deactivation runs, so the
    // object stays active.
    if (!isOpened) {
        displayedValue = 2;
        progressTimer = 0;
        SetLoadingPercent(2);
        ShowRandomHint();
        if (useUniversalBackground)
            ShowBackground(backgroundTextures);
        GetGameObject()->SetActive(true);
    }
    isOpened = true;
}

void LoadingView::Close() {
    // The object stays active at 100 percent until the delayed request is handled in Update.
    isOpened = false;
    SetLoadingPercent(100);
    ScheduleDeactivate(CloseDelay);
}

void LoadingView::ScheduleDeactivate(float delay) {
    // The frame number is stored beside the due time so that even a delay of 0 lasts until a later
    // frame. Unscaled time lets the delay run out while game time is paused.
    pendingDeactivates.push_back({Engine::Time::UnscaledTime() + delay, Engine::Time::FrameCount()});
}

void LoadingView::Deactivate() {
    if (!isOpened)
        GetGameObject()->SetActive(false);
}

void LoadingView::Update() {
    FollowSceneLoad();
    if (isOpened) {
        // Moves the value towards 99 by a share of the remaining gap, and the share grows from 0
        // to 1 over ProgressTime. At 2 with a share of 0.5 the result is 2 + 97 * 0.5 = 50.5, cut
        // to 50; a share of 0.01 gives 2.97 and stays at 2. A share of 1 gives 99, so 100 appears
        // only through Close.
        const float share = std::min(1.0f, progressTimer / ProgressTime);
        displayedValue = static_cast<int>(
            std::trunc(static_cast<float>(displayedValue) + static_cast<float>(99 - displayedValue) * share));
        SetLoadingPercent(displayedValue);
        // Advanced after use, so the first update after opening has a share of 0 and still shows
        // 2.
        progressTimer += Engine::Time::UnscaledDeltaTime();
    }
    const double now = Engine::Time::UnscaledTime();
    const int64_t frame = Engine::Time::FrameCount();
    bool due = false;
    for (auto it = pendingDeactivates.begin(); it != pendingDeactivates.end();)
        if (it->frame < frame && it->due <= now) {
            due = true;
            it = pendingDeactivates.erase(it);
        } else
            ++it;
    if (due)
        Deactivate();
}

void LoadingView::SetLoadingPercent(int percent) {
    // The slider and the text are independent, and a missing one is skipped.
    if (Engine::Slider* slider = loadingSlder.Get())
        slider->SetValue(static_cast<float>(percent));
    if (Engine::Text* text = loadingPercentText.Get())
        text->SetText(std::to_string(percent) + PercentagePostfix);
}

void LoadingView::ShowRandomHint() {
    const std::string& key =
        hintKeys[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(hintKeys.size())))];
    // Without a localization service, or with an empty translation, the hint is empty and its
    // panel is hidden instead of standing blank.
    const std::string hint = localizationManager ? localizationManager->Translate(key) : std::string();
    if (Engine::Text* text = hintText.Get())
        text->SetText(hint);
    if (Engine::GameObject* panel = hintPanel.Get())
        panel->SetActive(!hint.empty());
}

void LoadingView::ShowBackground(const std::vector<Engine::Ref<Engine::Texture>>& pictures) {
    // An empty list keeps whatever picture is shown.
    if (pictures.empty())
        return;
    if (Engine::RawImage* image = backgroundImage.Get())
        image->Texture =
            pictures[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(pictures.size())))];
}

// Reads the texture from the image itself, so it also reports a picture that was not set by
// ShowBackground; null when there is no image.
Engine::Texture* LoadingView::CurrentBackground() const {
    Engine::RawImage* image = backgroundImage.Get();
    return image ? image->Texture.Get() : nullptr;
}

FF_STRUCT_TYPE(SceneBackgroundsPack, "Quorvane.Template.Global.Loading.SceneBackgroundsPack") {
    t.Field("SceneName", &SceneBackgroundsPack::SceneName)
        .Field("Backgrounds", &SceneBackgroundsPack::Backgrounds);
}

FF_TYPE(LoadingView, "Quorvane.Template.Global.Loading.LoadingView", Engine::Behaviour) {
    t.Implements<ILoadingView, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<>()
        .Inject("localizationManager", &LoadingView::localizationManager)
        .Inject("loadSceneManager", &LoadingView::loadSceneManager)
        .Field("backgroundImage", &LoadingView::backgroundImage)
        .Field("loadingSlder", &LoadingView::loadingSlder)
        .Field("loadingPercentText", &LoadingView::loadingPercentText)
        .Field("hintPanel", &LoadingView::hintPanel)
        .Field("hintText", &LoadingView::hintText)
        .Field("backgroundTextures", &LoadingView::backgroundTextures)
        .Field("specificBackgroundsPacks", &LoadingView::specificBackgroundsPacks);
}

} // namespace Quorvane::Template::Global::Loading
