#pragma once
#include "engine/core/reflect/TypeInfo.hpp"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace Quorvane::Template::Global::Localization {

// The languages, one row each; everything else (the enumeration, its stored
// names, the file of each language, the language list and its fonts) is
// derived from these rows. docs/localization.md lists the steps of adding one.
//   code   the member name: the prefix of its file (assets/localization/
//          <code>LocalizationFile.csv) and the stored form of the language
//          preference, so a shipped code is never renamed
//   value  the member's value; the languages are listed in ascending order of
//          value, and a shipped value is never changed or reused
//   name   the language's name in its own script and in the script its
//          translations use, as the language list shows it
//   font   the font asset its texts are drawn with; it holds every character
//          of the language's file and of its name (the shipped-files test checks)
// clang-format off
#define FF_LANGUAGE_TABLE(Row)                          \
    Row(En, 0,    "English",  "DejaVuSans.ttf")         \
    Row(Es, 200,  "Español",  "DejaVuSans.ttf")         \
    Row(It, 300,  "Italiano", "DejaVuSans.ttf")         \
    Row(Zh, 400,  "简体中文", "WenQuanYiMicroHei.ttc")  \
    Row(Ko, 500,  "우리말",   "WenQuanYiMicroHei.ttc")  \
    Row(De, 700,  "Deutsch",  "DejaVuSans.ttf")         \
    Row(Ru, 1000, "Русский",  "DejaVuSans.ttf")         \
    Row(Fr, 1200, "Français", "DejaVuSans.ttf")         \
    Row(Ja, 1400, "日本語",   "WenQuanYiMicroHei.ttc")
// clang-format on

enum class LanguageType {
    None = -1, // no language in force: none could be read yet
#define FF_LANGUAGE_MEMBER(code, value, name, font) code = value,
    FF_LANGUAGE_TABLE(FF_LANGUAGE_MEMBER)
#undef FF_LANGUAGE_MEMBER
};

struct LanguageInfo {
    LanguageType Type;
    std::string_view Code;
    std::string_view NativeName;
    std::string_view Font;
};

// Every language but None, in ascending order of value.
inline constexpr LanguageInfo Languages[] = {
#define FF_LANGUAGE_ROW(code, value, name, font) {LanguageType::code, #code, name, font},
    FF_LANGUAGE_TABLE(FF_LANGUAGE_ROW)
#undef FF_LANGUAGE_ROW
};

namespace detail {
constexpr bool LanguagesAscend() {
    for (size_t i = 1; i < std::size(Languages); ++i)
        if (!(static_cast<int>(Languages[i - 1].Type) < static_cast<int>(Languages[i].Type)))
            return false;
    return static_cast<int>(Languages[0].Type) > static_cast<int>(LanguageType::None);
}
} // namespace detail
static_assert(detail::LanguagesAscend(),
              "the rows of FF_LANGUAGE_TABLE go in ascending order of value, each value once, above None");

// The row of the language; none for None and for a value outside the table.
const LanguageInfo* FindLanguage(LanguageType language);
// The member name ("Ru", "None"); empty for a value outside the enumeration.
std::string LanguageTypeName(LanguageType language);
// The member of that exact name; false when there is none.
bool TryParseLanguageType(std::string_view name, LanguageType& out);

} // namespace Quorvane::Template::Global::Localization

// The stored and scene names of the members, built from the table.
template <> struct Engine::EnumTraits<Quorvane::Template::Global::Localization::LanguageType> {
    static const ::Engine::EnumInfo& Info();
};
