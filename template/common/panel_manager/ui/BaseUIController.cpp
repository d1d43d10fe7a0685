#include "template/common/panel_manager/ui/BaseUIController.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

// Type registrations last, where the formatter cannot run them into the code after them.
// clang-format off
FF_TYPE(BaseUIController, "Quorvane.Template.Common.PanelManager.UI.BaseUIController", Engine::Behaviour)
    .Implements<IUIController>()
FF_END
// clang-format on

} // namespace Quorvane::Template::Common::PanelManager::UI
