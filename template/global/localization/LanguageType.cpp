/*
 * Finds table rows by language and converts between members and their names. The names come from
 * one EnumInfo, built on the first call from the table, so a new row needs no change here.
 */
#include "template/global/localization/LanguageType.hpp"

namespace Quorvane::Template::Global::Localization {

const LanguageInfo* FindLanguage(LanguageType language) {
    for (const LanguageInfo& info : Languages)
        if (info.Type == language)
            return &info;
    return nullptr;
}

std::string LanguageTypeName(LanguageType language) {
    const std::string* name = Engine::EnumTraits<LanguageType>::Info().NameOf(static_cast<int64_t>(language));
    return name ? *name : std::string{};
}

bool TryParseLanguageType(std::string_view name, LanguageType& out) {
    int64_t value = 0;
    if (!Engine::EnumTraits<LanguageType>::Info().ValueOf(name, value))
        return false;
    // Reached only on a match: a failed parse leaves out as the caller had it.
    out = static_cast<LanguageType>(value);
    return true;
}

} // namespace Quorvane::Template::Global::Localization

const Engine::EnumInfo& Engine::EnumTraits<Quorvane::Template::Global::Localization::LanguageType>::Info() {
    using namespace Quorvane::Template::Global::Localization;
    static const EnumInfo info = [] {
        // None has no row, so its name is added by hand; FindLanguage gives null for it.
        EnumInfo out{"Quorvane.Template.Global.Localization.LanguageType", {{"None", -1}}};
        for (const LanguageInfo& language : Languages)
            out.values.emplace_back(std::string(language.Code), static_cast<int64_t>(language.Type));
        return out;
    }();
    return info;
}
