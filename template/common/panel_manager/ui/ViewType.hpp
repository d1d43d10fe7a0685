#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

// How the panel manager files a view.
enum class ViewType {
    Content = 0, // a full screen; one at a time
    Toolbar = 1, // a bar beside the content; one at a time
    PopUp = 2,   // a window over the content; any number, stacked
    Banner = 3,  // a strip for a banner; one at a time
};

} // namespace Quorvane::Template::Common::PanelManager::UI

FF_ENUM(Quorvane::Template::Common::PanelManager::UI::ViewType,
        "Quorvane.Template.Common.PanelManager.UI.ViewType", {"Content", 0}, {"Toolbar", 1}, {"PopUp", 2},
        {"Banner", 3})
