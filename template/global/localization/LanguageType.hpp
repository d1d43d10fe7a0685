#pragma once
#include "engine/core/TypeInfo.hpp"

#include <string>
#include <string_view>

namespace Quorvane::Template::Global::Localization {

// The member names are also the prefixes of the localization files and the
// stored form of the language preference.
enum class LanguageType {
    None = -1,
    En = 0,
    Es = 200,
    It = 300,
    Zh = 400,
    Ko = 500,
    De = 700,
    Ru = 1000,
    Fr = 1200,
    Ja = 1400,
};

// The member name ("Ru"); empty for a value outside the enumeration.
std::string LanguageTypeName(LanguageType language);
// The member of that exact name; false when there is none.
bool TryParseLanguageType(std::string_view name, LanguageType& out);

} // namespace Quorvane::Template::Global::Localization

FF_ENUM(Quorvane::Template::Global::Localization::LanguageType,
        "Quorvane.Template.Global.Localization.LanguageType", {"None", -1}, {"En", 0}, {"Es", 200},
        {"It", 300}, {"Zh", 400}, {"Ko", 500}, {"De", 700}, {"Ru", 1000}, {"Fr", 1200}, {"Ja", 1400})
