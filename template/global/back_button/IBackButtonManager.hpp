#pragma once
#include "template/kestrin/core/IBean.hpp"

namespace Quorvane::Template::Common::PanelManager {
class IPanelManager;
}

namespace Quorvane::Template::Global::BackButton {

// The application-wide back-key watcher: forwards each press to the panel
// manager of the scene that started last.
class IBackButtonManager : public virtual Kestrin::Core::IBean {
    FF_INTERFACE(IBackButtonManager)
public:
    // Replaces any panel manager registered earlier.
    virtual void PanelManagerResolved(Common::PanelManager::IPanelManager* resolvedPanelManager) = 0;
};

} // namespace Quorvane::Template::Global::BackButton
