/*
 * Logs the exception being handled under its hook and component.
 */
#include "engine/core/HookGuard.hpp"

#include "engine/core/Log.hpp"

#include <exception>
#include <string>

namespace Engine {

void ReportHookException(const char* hook, Component* c) {
    std::string what = "unknown exception";
    try {
        // Needs an active catch handler: with none, a bare throw terminates.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("Exception in {0} of {1}: {2}", hook, c->ToString(), what);
}

} // namespace Engine
