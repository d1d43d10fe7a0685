/*
 * Registers the loading screen's interface by name as an extension of the view interface.
 */
#include "template/global/loading/ILoadingView.hpp"

namespace Quorvane::Template::Global::Loading {

FF_INTERFACE_TYPE(ILoadingView, "Quorvane.Template.Global.Loading.ILoadingView") {
    t.Extends<Common::PanelManager::UI::IView>();
}

} // namespace Quorvane::Template::Global::Loading
