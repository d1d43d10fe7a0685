#include "template/global/preference/SerializationKeyBuilder.hpp"

namespace Quorvane::Template::Global::Preference {

FF_INTERFACE_TYPE(ISerializationKeyBuilder, "Quorvane.Template.Global.Preference.ISerializationKeyBuilder")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_TYPE(SerializationKeyBuilder, "Quorvane.Template.Global.Preference.SerializationKeyBuilder", Engine::Behaviour)
    .Implements<ISerializationKeyBuilder>()
    .Singleton()
    .Field("Postfix", &SerializationKeyBuilder::Postfix)
    .Field("Prefix", &SerializationKeyBuilder::Prefix)
FF_END

} // namespace Quorvane::Template::Global::Preference
