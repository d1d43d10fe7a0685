/*
 * Names the pause-changer interface; the body is empty as it extends nothing.
 */
#include "template/global/sound/ISoundPauseChanger.hpp"

namespace Quorvane::Template::Global::Sound {

FF_INTERFACE_TYPE(ISoundPauseChanger, "Quorvane.Template.Global.Sound.ISoundPauseChanger") {}

} // namespace Quorvane::Template::Global::Sound
