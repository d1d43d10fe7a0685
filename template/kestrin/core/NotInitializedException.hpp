#pragma once
#include "template/kestrin/core/KestrinException.hpp"

namespace Quorvane::Template::Kestrin::Core {

// The global context was read before one was registered.
class NotInitializedException : public KestrinException {
public:
    NotInitializedException() = default;
    explicit NotInitializedException(std::string message) : KestrinException(std::move(message)) {}
    NotInitializedException(std::string message, std::exception_ptr innerException)
        : KestrinException(std::move(message), std::move(innerException)) {}
};

} // namespace Quorvane::Template::Kestrin::Core
