#pragma once

namespace Quorvane::Template::Common::EventController {

// Root of every event class. Event classes are never instantiated: a class
// only names which event of its family is meant.
class BaseEvent {
public:
    BaseEvent() = delete;
};

// The identity of an event class, used as a map key. One address per class,
// the same in every module of the process.
using EventKey = const void*;

template <class E> EventKey EventKeyOf() {
    static const char tag = 0;
    return &tag;
}

} // namespace Quorvane::Template::Common::EventController
