/*
 * Tracks which views are open in a scene and decides which of them have focus, are visible and
 * answer the back key. Opening fills a slot for content, toolbar or banner, closing whatever was
 * there, or pushes onto the pop-up stack, whose last element is the top. Replaced content that can
 * be returned to is remembered with its status, and the back key later reopens it. Hiding switches
 * objects off but leaves slots and stack unchanged, so the same views can be shown again.
 */
#include "template/common/panel_manager/PanelManager.hpp"

#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"

#include "template/global/back_button/IBackButtonManager.hpp"
#include "template/global/sound/ISoundManager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Quorvane::Template::Common::PanelManager {

using UI::IView;
using UI::ViewType;

void PanelManager::PostResolved() {
    // Gives the back button manager, when there is one, this scene's panel manager.
    if (backButtonManager)
        backButtonManager->PanelManagerResolved(this);
}

void PanelManager::CheckViewType(IView* view) {
    const ViewType type = view->GetViewType();
    // Runs ahead of the switches in OpenPanel and ClosePanel, which have no default case, so a
    // wrong type throws before a slot or the stack changes.
    if (type != ViewType::Content && type != ViewType::Toolbar && type != ViewType::PopUp &&
        type != ViewType::Banner)
        throw std::out_of_range("PanelManager: view type " + std::to_string(static_cast<int>(type)) +
                                " is none of Content, Toolbar, PopUp, Banner");
}

void PanelManager::SetViewObjectActive(IView* view, bool active) {
    if (view)
        if (Engine::GameObject* go = view->GetGameObject())
            go->SetActive(active);
}

void PanelManager::OpenPanel(IView* view) {
    CheckViewType(view);
    switch (view->GetViewType()) {
    case ViewType::Content:
        OpenContent(view);
        break;
    case ViewType::Toolbar:
        OpenToolbar(view);
        break;
    case ViewType::PopUp:
        OpenPopUp(view);
        break;
    case ViewType::Banner:
        OpenBanner(view);
        break;
    }
    // While hidden the object is left as it is; the last UnhideUI shows it.
    if (!isUIHided)
        SetViewObjectActive(view, true);
}

void PanelManager::ClosePanel(IView* view) {
    CheckViewType(view);
    switch (view->GetViewType()) {
    case ViewType::Content:
        CloseContent(view);
        break;
    case ViewType::Toolbar:
        CloseToolbar(view);
        break;
    case ViewType::PopUp:
        ClosePopUp(view);
        break;
    case ViewType::Banner:
        CloseBanner(view);
        break;
    }
    SetViewObjectActive(view, false);
}

bool PanelManager::AnyViewOverlapFocus() {
    for (IView* popUp : openedPopUps)
        if (popUp->IsOverlapFocus())
            return true;
    return false;
}

void PanelManager::CacheView(IView* view) {
    // The flag is used up by one replacement; the next content to be replaced is remembered again.
    if (openingLastPanel) {
        // Replaced by a back-key return: nothing to come back to.
        openingLastPanel = false;
        return;
    }
    // The engine's own type query is tried first; the plain cast covers views that are no engine
    // object or give no result there.
    auto* object = dynamic_cast<Engine::Object*>(view);
    UI::IReturnablePanel* returnable = object ? object->As<UI::IReturnablePanel>() : nullptr;
    if (!returnable)
        returnable = dynamic_cast<UI::IReturnablePanel*>(view);
    if (returnable)
        returnablePanelContainers.push_back({returnable, returnable->GetPanelStatus()});
}

void PanelManager::OpenContent(IView* view) {
    if (IView* previous = currentContent) {
        // Must come before Close, so that the remembered status is the one the panel had while
        // still open.
        CacheView(previous);
        // A BaseView's Close comes back through ClosePanel while it is still
        // current, so the outgoing view hears of the focus loss twice.
        previous->OnFocusLost();
        previous->Close();
    }
    // Set only after the old view's Close, which can pass through CloseContent and clear the slot;
    // set earlier, the old view would no longer match it.
    currentContent = view;
    if (!openedPopUps.empty() && AnyViewOverlapFocus())
        return; // focus comes when the pop-ups close
    view->OnFocus();
}

void PanelManager::OpenToolbar(IView* view) {
    if (IView* previous = currentToolbar) {
        previous->OnFocusLost();
        previous->Close();
    }
    currentToolbar = view;
    if (!openedPopUps.empty() && AnyViewOverlapFocus())
        return;
    view->OnFocus();
}

void PanelManager::OpenPopUp(IView* view) {
    // Opened again while open (an opener tapped twice): it moves to the top,
    // once. Listed twice, it would outlive its close as a ghost that holds no
    // pause but swallows the next back press.
    if (auto it = std::find(openedPopUps.begin(), openedPopUps.end(), view); it != openedPopUps.end()) {
        if (it + 1 != openedPopUps.end()) {
            openedPopUps.erase(it);
            // The erase comes first so that back() is the old top. With A, B, C open, opening A
            // again leaves B, C, takes focus from C if A overlaps focus, and ends as B, C, A.
            if (view->IsOverlapFocus())
                openedPopUps.back()->OnFocusLost();
            openedPopUps.push_back(view);
            view->OnFocus();
        }
        DrawOnTop(view);
        return;
    }
    // The pause is held under the view itself and ClosePopUp releases it with the same view. The
    // reopening path above returns before this point, so it takes no second pause.
    if (soundManager)
        soundManager->SetPause(view, true);
    // A pop-up that does not overlap focus leaves the views below focused. One that does takes it
    // from the top pop-up, or from content and toolbar when it is the first.
    if (view->IsOverlapFocus()) {
        if (openedPopUps.empty()) {
            if (currentContent)
                currentContent->OnFocusLost();
            if (currentToolbar)
                currentToolbar->OnFocusLost();
        } else {
            openedPopUps.back()->OnFocusLost();
        }
    }
    openedPopUps.push_back(view);
    view->OnFocus();
    DrawOnTop(view);
}

void PanelManager::DrawOnTop(IView* view) {
    if (Engine::GameObject* go = view->GetGameObject())
        if (go->GetRectTransform())
            go->GetTransform()->SetAsLastSibling();
}

void PanelManager::OpenBanner(IView* view) {
    if (IView* previous = currentBanner) {
        previous->OnFocusLost();
        previous->Close();
    }
    // A banner never gets focus from here.
    currentBanner = view;
}

void PanelManager::CloseContent(IView* view) {
    // A view that was already replaced may still ask to be closed; it must not empty the slot of
    // its successor.
    if (view != currentContent)
        return;
    view->OnFocusLost();
    currentContent = nullptr;
}

void PanelManager::CloseToolbar(IView* view) {
    if (view != currentToolbar)
        return;
    view->OnFocusLost();
    currentToolbar = nullptr;
}

void PanelManager::CloseBanner(IView* view) {
    if (view != currentBanner)
        return;
    view->OnFocusLost();
    currentBanner = nullptr;
}

void PanelManager::ClosePopUp(IView* view) {
    if (soundManager)
        soundManager->SetPause(view, false);
    view->OnFocusLost();
    if (auto it = std::find(openedPopUps.begin(), openedPopUps.end(), view); it != openedPopUps.end())
        openedPopUps.erase(it);
    // Only a pop-up that overlaps focus took it from the views below, so only then is there focus
    // to give back.
    if (!view->IsOverlapFocus())
        return;
    // Focus goes to the new top pop-up alone; content and toolbar get it back once the stack is
    // empty.
    if (!openedPopUps.empty()) {
        openedPopUps.back()->OnFocus();
        return;
    }
    if (currentContent)
        currentContent->OnFocus();
    if (currentToolbar)
        currentToolbar->OnFocus();
}

void PanelManager::HideUI(IUIHider* hider) {
    isUIHided = true;
    // One entry is kept per call: after holds by A, A and B, the interface returns only when A has
    // released twice and B once.
    hiders.push_back(hider);
    SetViewObjectActive(currentContent, false);
    SetViewObjectActive(currentToolbar, false);
    for (IView* popUp : openedPopUps)
        SetViewObjectActive(popUp, false);
}

void PanelManager::UnhideUI(IUIHider* hider) {
    // Erases a single entry, so other holds by the same hider stay; an unknown hider removes
    // nothing.
    if (auto it = std::find(hiders.begin(), hiders.end(), hider); it != hiders.end())
        hiders.erase(it);
    if (!hiders.empty())
        return;
    isUIHided = false;
    SetViewObjectActive(currentContent, true);
    SetViewObjectActive(currentToolbar, true);
    // Walks the stack as it is now, so pop-ups opened during the hiding appear too.
    for (IView* popUp : openedPopUps)
        SetViewObjectActive(popUp, true);
}

void PanelManager::CloseAllPanels() {
    // Each Close removes its pop-up through ClosePanel; walk a copy from the top.
    const std::vector<IView*> popUps = openedPopUps;
    for (auto it = popUps.rbegin(); it != popUps.rend(); ++it)
        (*it)->Close();
    // The slots may be empty (a scene without a toolbar, say): skip them.
    if (currentContent)
        currentContent->Close();
    if (currentToolbar)
        currentToolbar->Close();
}

void PanelManager::ResetActiveInputCallers() {
    for (auto it = openedPopUps.rbegin(); it != openedPopUps.rend(); ++it)
        (*it)->ResetInputCallers();
    if (currentContent)
        currentContent->ResetInputCallers();
    if (currentToolbar)
        currentToolbar->ResetInputCallers();
}

void PanelManager::ResetViewCache() {
    returnablePanelContainers.clear();
}

bool PanelManager::TryProcessBackButtonClick() {
    // Hidden views, or content that refuses the back key, consume the press, and nothing closes.
    if ((currentContent && !currentContent->CanBeClosedWithBackButton()) || isUIHided)
        return true;
    if (!openedPopUps.empty()) {
        IView* top = openedPopUps.back();
        // Unlike refusing content, a refusing top pop-up reports the press as not consumed and
        // leaves it to the caller.
        if (!top->CanBeClosedWithBackButton())
            return false;
        top->Close();
        top->ClosedByBackButton();
        return true;
    }
    if (currentContent) {
        auto* object = dynamic_cast<Engine::Object*>(currentContent);
        UI::IBackButtonHandler* handler = object ? object->As<UI::IBackButtonHandler>() : nullptr;
        if (!handler)
            handler = dynamic_cast<UI::IBackButtonHandler*>(currentContent);
        // The content may use the press itself; only when it declines does the press go on to the
        // remembered panels.
        if (handler && handler->OnBackButton())
            return true;
    }
    if (returnablePanelContainers.empty())
        return false;
    // Makes CacheView skip the content being left. If A was replaced by B, back reopens A without
    // remembering B; otherwise further presses would switch between the two forever.
    openingLastPanel = true;
    // Copied because pop_back destroys the stored element.
    ReturnablePanelContainer container = returnablePanelContainers.back();
    returnablePanelContainers.pop_back();
    // Restored before OpenPanel, so the panel already has its old status when it receives focus.
    container.Panel->SetPanelStatus(container.Status);
    // OpenPanel overwrites currentContent, so the view being left is kept here to be told
    // afterwards that the back key closed it.
    IView* previous = currentContent;
    auto* object = dynamic_cast<Engine::Object*>(container.Panel);
    IView* panel = object ? object->As<IView>() : nullptr;
    if (!panel)
        panel = dynamic_cast<IView*>(container.Panel);
    if (!panel)
        throw std::bad_cast();
    OpenPanel(panel);
    if (previous)
        previous->ClosedByBackButton();
    return true;
}

FF_TYPE(PanelManager, "Quorvane.Template.Common.PanelManager.PanelManager", Engine::Behaviour) {
    t.Implements<IPanelManager, Kestrin::Core::IPostResolved>()
        .Singleton()
        .Inject("backButtonManager", &PanelManager::backButtonManager)
        .Inject("soundManager", &PanelManager::soundManager);
}

} // namespace Quorvane::Template::Common::PanelManager
