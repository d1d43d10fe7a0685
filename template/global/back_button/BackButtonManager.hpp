#pragma once
#include "template/global/back_button/IBackButtonManager.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Global::BackButton {

// Watches the engine's back key (Escape on a desktop, the back button on a
// phone or in a browser) every frame.
class BackButtonManager : public Engine::Behaviour, public IBackButtonManager {
    FF_OBJECT(BackButtonManager)
public:
    void PanelManagerResolved(Common::PanelManager::IPanelManager* resolvedPanelManager) override;
    // Forwards one press to the registered panel manager, if it is still there.
    void BackButtonClicked();
    // None once the registered manager's object has been destroyed.
    Common::PanelManager::IPanelManager* CurrentLocalPanelManager() const;

protected:
    void Update() override;

private:
    // The manager lives in a scene and this watcher for the whole run: when
    // the manager is an engine object it is watched through a weak handle, so
    // a scene that is gone (and a next scene without a manager, or one that
    // failed to start) never leaves a dangling call behind.
    Common::PanelManager::IPanelManager* currentLocalPanelManager = nullptr;
    Engine::Ref<Engine::Object> currentLocalPanelManagerObject;
    bool panelManagerIsObject = false;
};

} // namespace Quorvane::Template::Global::BackButton
