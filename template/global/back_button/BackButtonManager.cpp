#include "template/global/back_button/BackButtonManager.hpp"

#include "template/common/panel_manager/IPanelManager.hpp"

#include "engine/input/Input.hpp"

namespace Quorvane::Template::Global::BackButton {

using Common::PanelManager::IPanelManager;

void BackButtonManager::PanelManagerResolved(IPanelManager* resolvedPanelManager) {
    currentLocalPanelManager = resolvedPanelManager;
    auto* object = dynamic_cast<Engine::Object*>(resolvedPanelManager);
    panelManagerIsObject = object != nullptr;
    currentLocalPanelManagerObject = object ? Engine::Ref<Engine::Object>(object) : nullptr;
}

IPanelManager* BackButtonManager::CurrentLocalPanelManager() const {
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

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_INTERFACE_TYPE(IBackButtonManager, "Quorvane.Template.Global.BackButton.IBackButtonManager")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_TYPE(BackButtonManager, "Quorvane.Template.Global.BackButton.BackButtonManager", Engine::Behaviour)
    .Implements<IBackButtonManager>()
    .Singleton()
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::BackButton
