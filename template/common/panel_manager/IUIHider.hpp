#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::PanelManager {

// Anything that hides the interface; its identity is the key of its hold.
class IUIHider {
    FF_INTERFACE(IUIHider)
public:
    virtual ~IUIHider() = default;
};

} // namespace Quorvane::Template::Common::PanelManager
