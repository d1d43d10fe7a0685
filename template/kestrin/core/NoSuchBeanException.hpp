#pragma once
#include "template/kestrin/core/KestrinException.hpp"

namespace Quorvane::Template::Kestrin::Core {

// A single-bean lookup found nothing, or no pool holds the requested bean type.
class NoSuchBeanException : public KestrinException {
public:
    NoSuchBeanException() = default;
    explicit NoSuchBeanException(std::string message) : KestrinException(std::move(message)) {}
    NoSuchBeanException(std::string message, std::exception_ptr innerException)
        : KestrinException(std::move(message), std::move(innerException)) {}
};

} // namespace Quorvane::Template::Kestrin::Core
