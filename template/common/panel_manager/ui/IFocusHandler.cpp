/*
 * Registers the type that BaseView::PostResolved searches for when it collects focus handlers.
 */
#include "template/common/panel_manager/ui/IFocusHandler.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

FF_INTERFACE_TYPE(IFocusHandler, "Quorvane.Template.Common.PanelManager.UI.IFocusHandler") {}

} // namespace Quorvane::Template::Common::PanelManager::UI
