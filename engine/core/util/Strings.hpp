#pragma once
// Small text helpers shared across the engine and the template.
#include <exception>
#include <string>

namespace Engine {

// ASCII letters in lower case; other bytes (UTF-8 included) as they are.
std::string Lower(std::string s);

// The message of an exception for reports: what() of a standard exception,
// "unknown exception" for anything else.
std::string ExceptionText(const std::exception_ptr& e);

} // namespace Engine
