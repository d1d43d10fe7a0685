/*
 * Delivers a channel's values synchronously, inside the call that raises or subscribes. Repeated
 * values are not filtered here; InputManager does that before calling Raise.
 */
#include "template/common/input/Input.hpp"

namespace Quorvane::Template::Common::Input {

void Input::Raise(float value) {
    lastValue = value;
    // A subscriber may subscribe or unsubscribe while called: walk a copy.
    const std::vector<InputAction> current = actions;
    for (const InputAction& action : current)
        action(value);
}

void Input::Subscribe(const InputAction& action, bool callWithLastInput) {
    actions.push_back(action);
    if (callWithLastInput)
        action(lastValue);
}

void Input::Unsubscribe(const InputAction& action) {
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (*it == action) {
            // base() points one past its reverse iterator, so std::next(it).base() is the element
            // at it.
            actions.erase(std::next(it).base());
            return;
        }
}

} // namespace Quorvane::Template::Common::Input
