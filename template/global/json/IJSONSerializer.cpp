/*
 * Registers the serializer interface by name as an extension of the bean interface.
 */
#include "template/global/json/IJSONSerializer.hpp"

namespace Quorvane::Template::Global::Json {

FF_INTERFACE_TYPE(IJSONSerializer, "Quorvane.Template.Global.Json.IJSONSerializer") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Json
