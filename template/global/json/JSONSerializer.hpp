#pragma once
#include "template/global/json/IJSONSerializer.hpp"

#include "engine/core/object/Behaviour.hpp"

namespace Quorvane::Template::Global::Json {

class JSONSerializer : public Engine::Behaviour, public IJSONSerializer {
    FF_OBJECT(JSONSerializer)
public:
    // The "$type" names of the stored types.
    static constexpr const char* BoolTypeName = "Boolean";
    static constexpr const char* IntTypeName = "Int32";
    static constexpr const char* FloatTypeName = "Float32";
    static constexpr const char* DateTimeTypeName = "DateTime";
    static constexpr const char* LanguageTypeName = "Quorvane.Template.Global.Localization.LanguageType";
    static constexpr const char* StringListTypeName = "StringList";

    using IJSONSerializer::Deserialize;
    std::string Serialize(const BoxedValue& obj) const override;
    BoxedValue Deserialize(const std::string& str) const override;

    // At most 7 significant digits, with ".0" when the text would read as an integer.
    static std::string FormatFloat(float value);
};

} // namespace Quorvane::Template::Global::Json
