/*
 * Registers the key builder as a singleton behaviour behind ISerializationKeyBuilder, with its two
 * strings exposed as named fields that can be set from outside the code.
 */
#include "template/global/preference/SerializationKeyBuilder.hpp"

namespace Quorvane::Template::Global::Preference {

FF_TYPE(SerializationKeyBuilder, "Quorvane.Template.Global.Preference.SerializationKeyBuilder",
        Engine::Behaviour) {
    t.Implements<ISerializationKeyBuilder>()
        .Singleton()
        .Field("Postfix", &SerializationKeyBuilder::Postfix)
        .Field("Prefix", &SerializationKeyBuilder::Prefix);
}

} // namespace Quorvane::Template::Global::Preference
