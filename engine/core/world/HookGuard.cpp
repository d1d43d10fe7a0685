/*
 * Logs the exception being handled with its hook and component; call it only from within a catch
 * handler.
 */
#include "engine/core/detail/HookGuard.hpp"

#include "engine/core/util/Log.hpp"
#include "engine/core/util/Strings.hpp"

#include <exception>

namespace Engine {

void ReportHookException(const char* hook, Component* c) {
    Log::Error("Exception in {0} of {1}: {2}", hook, c->ToString(), ExceptionText(std::current_exception()));
}

} // namespace Engine
