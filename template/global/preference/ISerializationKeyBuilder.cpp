/*
 * Registers the key builder interface under its full name, with IBean as its base interface.
 */
#include "template/global/preference/ISerializationKeyBuilder.hpp"

namespace Quorvane::Template::Global::Preference {

FF_INTERFACE_TYPE(ISerializationKeyBuilder, "Quorvane.Template.Global.Preference.ISerializationKeyBuilder") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::Preference
