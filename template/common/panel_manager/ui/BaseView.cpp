/*
 * Links a view to the panel manager, its controller and the components below it. PostResolved
 * gathers the focus handlers and input controls once, and the focus and reset calls then walk
 * those lists. Open goes to the manager first and the controller second; Close runs the other way
 * round.
 */
#include "template/common/panel_manager/ui/BaseView.hpp"

#include "template/common/input/additional_components/InputCaller.hpp"
#include "template/common/panel_manager/ui/IReturnablePanel.hpp"

#include "engine/core/object/GameObject.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

using Input::AdditionalComponents::InputCaller;

void BaseView::PostResolved() {
    // Emptied first so that a second run does not list a component twice and call it twice per
    // focus change.
    focusHandlers.clear();
    inputCallers.clear();
    std::vector<Engine::Component*> found;
    Engine::Behaviour::GetGameObject()->GetComponentsInChildren(IFocusHandler::StaticType(), true, found);
    for (Engine::Component* c : found)
        focusHandlers.push_back(Engine::Ref<IFocusHandler>::FromObject(c));
    found.clear();
    Engine::Behaviour::GetGameObject()->GetComponentsInChildren(InputCaller::StaticType(), true, found);
    for (Engine::Component* c : found)
        inputCallers.push_back(Engine::Ref<InputCaller>::FromObject(c));
}

void BaseView::Open() {
    IsOpened = true;
    PanelManager->OpenPanel(this);
    // Opening the view that is already the current content closes it on the
    // way (clearing the flag) and opens it again: it ends open.
    IsOpened = true;
    if (IUIController* controller = GetCurrentController())
        controller->OnOpen();
}

void BaseView::Close() {
    IsOpened = false;
    // The controller hears of the closing before the manager does, so its OnClose runs ahead of
    // whatever ClosePanel switches.
    if (IUIController* controller = GetCurrentController())
        controller->OnClose();
    PanelManager->ClosePanel(this);
}

void BaseView::OnFocus() {
    InFocus = true;
    if (IUIController* controller = GetCurrentController())
        controller->OnFocus();
    // The controller has been told by now; handlers follow in the order they were found. Get gives
    // null for a component destroyed since PostResolved, which is then passed over.
    for (const auto& handler : focusHandlers)
        if (IFocusHandler* h = handler.Get())
            h->OnFocus();
}

void BaseView::OnFocusLost() {
    InFocus = false;
    if (IUIController* controller = GetCurrentController())
        controller->OnFocusLost();
    for (const auto& handler : focusHandlers)
        if (IFocusHandler* h = handler.Get())
            h->OnFocusLost();
}

void BaseView::ClosedByBackButton() {
    if (IUIController* controller = GetCurrentController())
        controller->OnClosedByBackButton();
}

void BaseView::ResetInputCallers() {
    // The list dates from PostResolved, so a control added to the hierarchy later is not reset
    // here.
    for (const auto& caller : inputCallers)
        if (InputCaller* c = caller.Get())
            c->ResetToDefaultState();
}

FF_TYPE(BaseView, "Quorvane.Template.Common.PanelManager.UI.BaseView", Engine::Behaviour) {
    t.Implements<IView, Kestrin::Core::IPostResolved>().PostResolveDependency<>().Inject(
        "PanelManager", &BaseView::PanelManager, Engine::Visibility::Protected);
}

} // namespace Quorvane::Template::Common::PanelManager::UI
