#pragma once
#include "template/common/event_controller/Action.hpp"
#include "template/common/input/InputType.hpp"

#include <vector>

namespace Quorvane::Template::Common::Input {

// A subscriber of a channel; comparable, so it can be unsubscribed.
using InputAction = EventController::Action<float>;

// One logical channel: remembers the last value raised and calls its
// subscribers in subscription order.
class Input {
public:
    explicit Input(InputType type) : Type(type) {}

    const InputType Type;

    // Stores the value first, so a subscriber that raises again sees it.
    void Raise(float value);
    // With `callWithLastInput`, calls the new subscriber at once with the last value.
    void Subscribe(const InputAction& action, bool callWithLastInput);
    // Removes the last occurrence; an unknown subscriber is ignored.
    void Unsubscribe(const InputAction& action);
    float GetLastValue() const { return lastValue; }
    size_t SubscriberCount() const { return actions.size(); }

private:
    std::vector<InputAction> actions;
    float lastValue = 0;
};

} // namespace Quorvane::Template::Common::Input
