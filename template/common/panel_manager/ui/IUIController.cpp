/*
 * Registers the controller interface's type and records that it extends IBean, matching its C++
 * base.
 */
#include "template/common/panel_manager/ui/IUIController.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

FF_INTERFACE_TYPE(IUIController, "Quorvane.Template.Common.PanelManager.UI.IUIController") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Common::PanelManager::UI
