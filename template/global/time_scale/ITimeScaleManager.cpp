/*
 * Registers the manager interface by name and declares that it extends the bean interface.
 */
#include "template/global/time_scale/ITimeScaleManager.hpp"

namespace Quorvane::Template::Global::TimeScale {

FF_INTERFACE_TYPE(ITimeScaleManager, "Quorvane.Template.Global.TimeScale.ITimeScaleManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::TimeScale
