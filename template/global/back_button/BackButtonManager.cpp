/*
 * Polls the Escape key each frame and passes a press to the panel manager registered last. A new
 * registration replaces the old one, and the pointer is checked again at each press.
 */
#include "template/global/back_button/BackButtonManager.hpp"

#include "template/common/panel_manager/IPanelManager.hpp"

#include "engine/input/Input.hpp"

namespace Quorvane::Template::Global::BackButton {

using Common::PanelManager::IPanelManager;

void BackButtonManager::PanelManagerResolved(IPanelManager* resolvedPanelManager) {
    currentLocalPanelManager = resolvedPanelManager;
    // The interface may be implemented by a class outside the engine's object tree; the cast then
    // gives null and no weak handle is kept.
    auto* object = dynamic_cast<Engine::Object*>(resolvedPanelManager);
    panelManagerIsObject = object != nullptr;
    currentLocalPanelManagerObject = object ? Engine::Ref<Engine::Object>(object) : nullptr;
}

IPanelManager* BackButtonManager::CurrentLocalPanelManager() const {
    // An empty handle alone is ambiguous: the flag tells a destroyed engine object from a manager
    // that never was one.
    if (panelManagerIsObject && !currentLocalPanelManagerObject)
        return nullptr;
    return currentLocalPanelManager;
}

void BackButtonManager::Update() {
    if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape))
        BackButtonClicked();
}

void BackButtonManager::BackButtonClicked() {
    // An unconsumed press does nothing further: the application does not quit.
    if (IPanelManager* manager = CurrentLocalPanelManager())
        manager->TryProcessBackButtonClick();
}

FF_TYPE(BackButtonManager, "Quorvane.Template.Global.BackButton.BackButtonManager", Engine::Behaviour) {
    t.Implements<IBackButtonManager>().Singleton();
}

} // namespace Quorvane::Template::Global::BackButton
