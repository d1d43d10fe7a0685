#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::PanelManager::UI {

// A content view with its own answer to the back key, asked when no pop-up
// takes the press: Settings goes back to the menu, Pause resumes, the game
// screen pauses. A content view without it lets the press go by unconsumed.
class IBackButtonHandler {
    FF_INTERFACE(IBackButtonHandler)
public:
    virtual ~IBackButtonHandler() = default;
    // True when the press was used.
    virtual bool OnBackButton() = 0;
};

} // namespace Quorvane::Template::Common::PanelManager::UI
