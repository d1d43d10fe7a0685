#pragma once
#include "template/common/event_controller/Action.hpp"
#include "template/common/event_controller/BaseEvent.hpp"
#include "template/common/event_controller/EventContextType.hpp"

#include <type_traits>

namespace Quorvane::Template::Common::EventController {

// Subscription to one family of events: T is the family's base event class,
// TS its parameter record. The owner of the family raises; everybody else
// subscribes through this interface.
template <class T, class TS> class IEventController {
public:
    static_assert(std::is_base_of_v<BaseEvent, T>, "an event family derives from BaseEvent");
    using Listener = Action<TS>;

    virtual ~IEventController() = default;

    template <class TA> void AddListener(const Listener& action, EventContextType eventContextType) {
        static_assert(std::is_base_of_v<T, TA>, "the event class must belong to this family");
        AddListenerByKey(EventKeyOf<TA>(), action, eventContextType);
    }
    template <class TR> void RemoveListener(const Listener& action, EventContextType eventContextType) {
        static_assert(std::is_base_of_v<T, TR>, "the event class must belong to this family");
        RemoveListenerByKey(EventKeyOf<TR>(), action, eventContextType);
    }

    virtual void AddListenerByKey(EventKey eventClass, const Listener& action,
                                  EventContextType eventContextType) = 0;
    virtual void RemoveListenerByKey(EventKey eventClass, const Listener& action,
                                     EventContextType eventContextType) = 0;
};

} // namespace Quorvane::Template::Common::EventController
