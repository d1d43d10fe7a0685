/*
 * Registers the changer interface by name; it has no members to describe.
 */
#include "template/global/time_scale/ITimeScaleChanger.hpp"

namespace Quorvane::Template::Global::TimeScale {

FF_INTERFACE_TYPE(ITimeScaleChanger, "Quorvane.Template.Global.TimeScale.ITimeScaleChanger") {}

} // namespace Quorvane::Template::Global::TimeScale
