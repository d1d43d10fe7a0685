#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

// A component inside a view's hierarchy that follows the view's focus. The
// view collects these at start-up, inactive objects included.
class IFocusHandler {
    FF_INTERFACE(IFocusHandler)
public:
    virtual ~IFocusHandler() = default;
    virtual void OnFocus() = 0;
    virtual void OnFocusLost() = 0;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
