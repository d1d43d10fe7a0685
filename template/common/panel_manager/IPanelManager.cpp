/*
 * Registers the panel manager interface with the type system, with IBean as its base interface.
 */
#include "template/common/panel_manager/IPanelManager.hpp"

namespace Quorvane::Template::Common::PanelManager {

FF_INTERFACE_TYPE(IPanelManager, "Quorvane.Template.Common.PanelManager.IPanelManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Common::PanelManager
