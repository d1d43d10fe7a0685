/*
 * Registers the back-key interface's type, so that a view can be recognised as a handler.
 */
#include "template/common/panel_manager/ui/IBackButtonHandler.hpp"

namespace Quorvane::Template::Common::PanelManager {

FF_INTERFACE_TYPE(UI::IBackButtonHandler, "Quorvane.Template.Common.PanelManager.UI.IBackButtonHandler") {}

} // namespace Quorvane::Template::Common::PanelManager
