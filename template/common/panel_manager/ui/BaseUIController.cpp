/*
 * Registers the shared controller base as a behaviour that can be found through IUIController.
 */
#include "template/common/panel_manager/ui/BaseUIController.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

FF_TYPE(BaseUIController, "Quorvane.Template.Common.PanelManager.UI.BaseUIController", Engine::Behaviour) {
    t.Implements<IUIController>();
}

} // namespace Quorvane::Template::Common::PanelManager::UI
