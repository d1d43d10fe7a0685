#include "template/global/preference/SerializationKeyBuilder.hpp"

namespace Quorvane::Template::Global::Preference {

// Type registrations last: nothing follows them, so the formatter leaves the file alone.
// clang-format off
FF_INTERFACE_TYPE(ISerializationKeyBuilder, "Quorvane.Template.Global.Preference.ISerializationKeyBuilder")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_TYPE(SerializationKeyBuilder, "Quorvane.Template.Global.Preference.SerializationKeyBuilder", Engine::Behaviour)
    .Implements<ISerializationKeyBuilder>()
    .Singleton()
    .Field("Postfix", &SerializationKeyBuilder::Postfix)
    .Field("Prefix", &SerializationKeyBuilder::Prefix)
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::Preference
