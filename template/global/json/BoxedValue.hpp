#pragma once
// A stored preference value "of any type": one of the stored types, or null.
#include "template/global/json/DateTime.hpp"
#include "template/global/localization/LanguageType.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace Quorvane::Template::Global::Json {

using StringList = std::vector<std::string>;
using BoxedValue =
    std::variant<std::monostate, bool, int32_t, float, DateTime, Localization::LanguageType, StringList>;

template <class T>
inline constexpr bool IsBoxable =
    std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, DateTime> || std::is_same_v<T, Localization::LanguageType> ||
    std::is_same_v<T, StringList>;

// Boxes exactly T (no conversion between the stored types).
template <class T> BoxedValue Box(const T& value) {
    static_assert(IsBoxable<T>,
                  "not a stored type: bool, int, float, DateTime, LanguageType or a string list");
    return BoxedValue(std::in_place_type<T>, value);
}

inline bool IsNull(const BoxedValue& v) {
    return std::holds_alternative<std::monostate>(v);
}

} // namespace Quorvane::Template::Global::Json
