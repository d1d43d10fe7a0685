#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Global::TimeScale {

// Marks an object that pauses or slows the game; its identity is the key of
// the request it holds with the time scale manager.
class ITimeScaleChanger {
    FF_INTERFACE(ITimeScaleChanger)
public:
    virtual ~ITimeScaleChanger() = default;
};

} // namespace Quorvane::Template::Global::TimeScale
