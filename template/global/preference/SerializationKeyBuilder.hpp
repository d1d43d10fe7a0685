/*
 * Turns a plain key into a prefixed storage key and hands out a separate postfix.
 */
#pragma once
#include "template/global/preference/ISerializationKeyBuilder.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Global::Preference {

class SerializationKeyBuilder : public Engine::Behaviour, public ISerializationKeyBuilder {
    FF_OBJECT(SerializationKeyBuilder)
public:
    std::string Postfix;
    std::string Prefix;

    std::string GetSerializationPostfix() const override { return Postfix; }
    // The postfix is not added here: Prefix "dev_" with key "volume" gives "dev_volume".
    std::string BuildKey(const std::string& incKey) const override { return Prefix + incKey; }
};

} // namespace Quorvane::Template::Global::Preference
