/*
 * Registers the hider interface with the type system; it adds no base interface.
 */
#include "template/common/panel_manager/IUIHider.hpp"

namespace Quorvane::Template::Common::PanelManager {

FF_INTERFACE_TYPE(IUIHider, "Quorvane.Template.Common.PanelManager.IUIHider") {}

} // namespace Quorvane::Template::Common::PanelManager
