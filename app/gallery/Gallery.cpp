/*
 * Runs the gallery's views, buttons and input read-out. A view opens or closes itself once
 * resolved and rewrites its label whenever it gains or loses focus. The two button components hook
 * a listener onto the Button of their own object in Awake and use the id they kept to remove it in
 * OnDestroy. The read-out stores channel values as the input manager reports them, then in
 * LateUpdate polls the pinch, the pad and the views and joins everything into one text.
 */
#include "app/gallery/GalleryView.hpp"
#include "app/gallery/InputReadout.hpp"
#include "app/gallery/ViewButton.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/time/Time.hpp"

#include <cstdio>
#include <string>

namespace App::Gallery {

using Quorvane::Template::Common::Input::InputAction;
using Quorvane::Template::Common::Input::InputType;

void GalleryView::PostResolved() {
    BaseView::PostResolved();
    // Gives the label a first state here, as otherwise only a focus change writes it.
    ShowFocus();
    if (OpenAtStart)
        Open();
    else
        Close();
}

void GalleryView::OnFocus() {
    // The base goes first, so the label is written from InFocus as the base leaves it.
    BaseView::OnFocus();
    ShowFocus();
}

void GalleryView::OnFocusLost() {
    BaseView::OnFocusLost();
    ShowFocus();
}

void GalleryView::ShowFocus() {
    if (Engine::Text* label = focusLabel.Get())
        label->SetText(Title + (InFocus ? "  \xE2\x97\x8F focus" : "  \xE2\x97\x8B no focus"));
}

void ViewButton::Awake() {
    if (auto* button = GetGameObject()->GetComponent<Engine::Button>())
        listener = button->OnClick.AddListener([this] {
            // The view is looked up at each click, so a button with no view does nothing.
            if (GalleryView* v = view.Get())
                close ? v->Close() : v->Open();
        });
}

void ViewButton::OnDestroy() {
    // An id of 0 means Awake added no listener, so there is nothing to remove.
    if (auto* button = GetGameObject()->GetComponent<Engine::Button>(); button && listener)
        button->OnClick.RemoveListener(listener);
}

void LoadingButton::Awake() {
    if (auto* button = GetGameObject()->GetComponent<Engine::Button>())
        listener = button->OnClick.AddListener([this] {
            if (!loadingView)
                return;
            loadingView->Open(SceneName);
            // With ShowSeconds at 3, a click at 10.0 sets 13.0. Another click at 12.0 moves the
            // deadline to 15.0, so the time counts from the last click.
            closeAt = Engine::Time::UnscaledTime() + ShowSeconds;
        });
}

void LoadingButton::Update() {
    // A negative closeAt means no close is pending. It is reset before closing, so Close is called
    // once per deadline and not on every later frame.
    if (closeAt >= 0 && Engine::Time::UnscaledTime() >= closeAt) {
        closeAt = -1;
        if (loadingView)
            loadingView->Close();
    }
}

void LoadingButton::OnDestroy() {
    if (auto* button = GetGameObject()->GetComponent<Engine::Button>(); button && listener)
        button->OnClick.RemoveListener(listener);
}

void InputReadout::PostResolved() {
    if (!inputManager)
        return;
    // Each handler captures its own t by value and overwrites one map entry, so only the latest
    // value of a channel is kept.
    for (InputType t :
         {InputType::Jump, InputType::Horizontal, InputType::Vertical, InputType::Fire1, InputType::Interact})
        inputManager->SubscribeToInputEvent(t, InputAction([this, t](float v) { values[t] = v; }), true);
}

float InputReadout::Value(InputType type) const {
    // A channel that has not reported yet reads as 0. Using find leaves the map unchanged, which
    // this const method needs.
    auto it = values.find(type);
    return it == values.end() ? 0.0f : it->second;
}

void InputReadout::LateUpdate() {
    Engine::Text* label = text.Get();
    if (!label)
        return;
    // One buffer serves all three formatted lines, so each is appended to out before the next
    // overwrites it.
    char line[256];
    std::string out;
    std::snprintf(line, sizeof line, "Horizontal %+.2f    Vertical %+.2f\n",
                  static_cast<double>(Value(InputType::Horizontal)),
                  static_cast<double>(Value(InputType::Vertical)));
    out += line;
    std::snprintf(line, sizeof line, "Jump %.0f    Fire1 %.0f    Interact %+.2f\n",
                  static_cast<double>(Value(InputType::Jump)), static_cast<double>(Value(InputType::Fire1)),
                  static_cast<double>(Value(InputType::Interact)));
    out += line;
    // The pinch in pixels, and the touch pad's own values: it feeds no channel.
    const auto* pinchPad = pinch.Get();
    const GalleryTouchPad* pad = touchPad.Get();
    std::snprintf(line, sizeof line, "Pinch %+.1f px    Touch pad %+.2f %+.2f\n",
                  static_cast<double>(pinchPad ? pinchPad->DeltaMagnitudeDiff() : 0.0f),
                  // + 0.0: a still finger's -0 shows as 0
                  static_cast<double>(pad ? pad->LastValues().x : 0.0f) + 0.0,
                  static_cast<double>(pad ? pad->LastValues().y : 0.0f) + 0.0);
    out += line;
    std::string focus = "Focus:";
    // A filled circle marks a view with focus, a hollow one an active view without it, and a dash
    // an inactive view. Empty references are skipped.
    for (const auto& ref : views)
        if (GalleryView* v = ref.Get())
            focus +=
                " " + v->Title + (v->HasFocus() ? " \xE2\x97\x8F" : (v->IsActive() ? " \xE2\x97\x8B" : " -"));
    out += focus;
    label->SetText(out);
}

FF_TYPE(GalleryView, "App.Gallery.GalleryView", Quorvane::Template::Common::PanelManager::UI::BaseView) {
    t.Field("Type", &GalleryView::Type)
        .Field("OverlapFocus", &GalleryView::OverlapFocus)
        .Field("OpenAtStart", &GalleryView::OpenAtStart)
        .Field("BackClosable", &GalleryView::BackClosable)
        .Field("Title", &GalleryView::Title)
        .Field("focusLabel", &GalleryView::focusLabel);
}

FF_TYPE(ViewButton, "App.Gallery.ViewButton", Engine::Behaviour) {
    t.Field("view", &ViewButton::view).Field("close", &ViewButton::close);
}

// The loading view is injected rather than set as a field, and both the click and Update check it
// for null.
FF_TYPE(LoadingButton, "App.Gallery.LoadingButton", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Kestrin::Core::IBean>()
        .Field("ShowSeconds", &LoadingButton::ShowSeconds)
        .Field("SceneName", &LoadingButton::SceneName)
        .Inject("loadingView", &LoadingButton::loadingView);
}

FF_TYPE(InputReadout, "App.Gallery.InputReadout", Engine::Behaviour) {
    t.Implements<Quorvane::Template::Kestrin::Core::IPostResolved>()
        .Field("text", &InputReadout::text)
        .Field("pinch", &InputReadout::pinch)
        .Field("touchPad", &InputReadout::touchPad)
        .Field("views", &InputReadout::views)
        .Inject("inputManager", &InputReadout::inputManager);
}

} // namespace App::Gallery
