/*
 * Lower-cases text byte by byte, and rethrows a stored exception so that catch clauses can sort it
 * by type.
 */
#include "engine/core/util/Strings.hpp"

#include <cctype>

namespace Engine {

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, hence the unsigned char cast.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ExceptionText(const std::exception_ptr& e) {
    try {
        // e must not be null.
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

} // namespace Engine
