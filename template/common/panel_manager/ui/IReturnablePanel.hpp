#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

#include <memory>

namespace Quorvane::Template::Common::PanelManager::UI {

// What a returnable panel needs to restore itself; each panel derives its own
// record from it.
class ReturnablePanelStatus {
public:
    virtual ~ReturnablePanelStatus() = default;
};

// A content view that the panel manager remembers when another content view
// replaces it, so that the back key can bring it back in the state it had.
class IReturnablePanel {
    FF_INTERFACE(IReturnablePanel)
public:
    virtual ~IReturnablePanel() = default;
    virtual std::shared_ptr<ReturnablePanelStatus> GetPanelStatus() = 0;
    // Receives the very object GetPanelStatus returned, before the panel is reopened.
    virtual void SetPanelStatus(std::shared_ptr<ReturnablePanelStatus> status) = 0;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
