#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

namespace Quorvane::Template::Global::Sound {

// Marks an object that may ask for sound pause; its identity is the key of the
// request it holds with the sound manager. Every view is one.
class ISoundPauseChanger {
    FF_INTERFACE(ISoundPauseChanger)
public:
    virtual ~ISoundPauseChanger() = default;
};

} // namespace Quorvane::Template::Global::Sound
