/*
 * Converts between languages and their names through the registered enum table, so both directions
 * depend on the FF_ENUM list.
 */
#include "template/global/localization/LanguageType.hpp"

namespace Quorvane::Template::Global::Localization {

std::string LanguageTypeName(LanguageType language) {
    const std::string* name = Engine::EnumTraits<LanguageType>::Info().NameOf(static_cast<int64_t>(language));
    return name ? *name : std::string{};
}

bool TryParseLanguageType(std::string_view name, LanguageType& out) {
    int64_t value = 0;
    // `out` is written only on success; "None" is a registered name too and yields -1.
    if (!Engine::EnumTraits<LanguageType>::Info().ValueOf(name, value))
        return false;
    out = static_cast<LanguageType>(value);
    return true;
}

} // namespace Quorvane::Template::Global::Localization
