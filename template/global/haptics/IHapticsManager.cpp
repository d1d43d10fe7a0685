/*
 * Registers the vibration service's interface under its full name, extending the bean interface.
 */
#include "template/global/haptics/IHapticsManager.hpp"

namespace Quorvane::Template::Global::Haptics {

FF_INTERFACE_TYPE(IHapticsManager, "Quorvane.Template.Global.Haptics.IHapticsManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Haptics
