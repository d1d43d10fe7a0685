#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Quorvane::Template::Global::Localization {

// Helpers shared by the translation of texts and the localization files.
class LocalizationUtils {
public:
    // The character that separates the keys of a text.
    static constexpr char KeySeparator = '~';

    // Appends every non-empty piece of `text` between "~" characters to
    // `keys`, in order; with `exceptWhiteSpaces`, pieces made only of spaces
    // are left out as well.
    static void SpliTextOnKeys(std::string_view text, bool exceptWhiteSpaces, std::vector<std::string>& keys);
    // True when nothing is left once the space character is trimmed (tabs and
    // line breaks are not spaces).
    static bool StringIsWhiteSpaces(std::string_view text);
    // Replaces each malformed piece of UTF-8 (a stray or cut-off byte, an
    // overlong form, a surrogate, a value past U+10FFFF) by U+FFFD, so that it
    // is drawn as the replacement character; true when anything was replaced.
    static bool ReplaceInvalidUtf8(std::string& text);
    static bool IsValidUtf8(std::string_view text);
};

} // namespace Quorvane::Template::Global::Localization
