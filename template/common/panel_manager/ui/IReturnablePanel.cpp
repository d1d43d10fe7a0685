/*
 * Registers the type that marks a content view as able to be brought back.
 */
#include "template/common/panel_manager/ui/IReturnablePanel.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

FF_INTERFACE_TYPE(IReturnablePanel, "Quorvane.Template.Common.PanelManager.UI.IReturnablePanel") {}

} // namespace Quorvane::Template::Common::PanelManager::UI
