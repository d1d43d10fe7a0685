#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Common::Pool {

// A component of a pooled template that wants to know when its clone is
// handed out (Init, after activation) and taken back (DeInit, after deactivation).
class IInitable {
    FF_INTERFACE(IInitable)
public:
    virtual ~IInitable() = default;
    virtual void Init() = 0;
    virtual void DeInit() = 0;
};

} // namespace Quorvane::Template::Common::Pool
