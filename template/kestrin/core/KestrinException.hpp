#pragma once
#include <exception>
#include <string>

namespace Quorvane::Template::Kestrin::Core {

// Root of every failure the container reports: misuse, missing beans, broken
// start-up order. The inner exception, when given, is the failure that caused it.
class KestrinException : public std::exception {
public:
    KestrinException() = default;
    explicit KestrinException(std::string message) : message(std::move(message)) {}
    KestrinException(std::string message, std::exception_ptr innerException)
        : message(std::move(message)), inner(std::move(innerException)) {}

    const char* what() const noexcept override { return message.c_str(); }
    const std::string& Message() const noexcept { return message; }
    const std::exception_ptr& InnerException() const noexcept { return inner; }

private:
    std::string message;
    std::exception_ptr inner;
};

} // namespace Quorvane::Template::Kestrin::Core
