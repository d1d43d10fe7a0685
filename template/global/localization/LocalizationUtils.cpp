/*
 * Cuts a text into keys at each separator and tells texts made only of spaces.
 */
#include "template/global/localization/LocalizationUtils.hpp"

namespace Quorvane::Template::Global::Localization {

void LocalizationUtils::SpliTextOnKeys(std::string_view text, bool exceptWhiteSpaces,
                                       std::vector<std::string>& keys) {
    size_t start = 0;
    // The bound includes text.size() so that a trailing separator ends cleanly: "a~~b~" gives "a"
    // and "b", then an empty last piece at start 5, and start 6 ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(KeySeparator, start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        if (!piece.empty() && !(exceptWhiteSpaces && StringIsWhiteSpaces(piece)))
            keys.emplace_back(piece);
        start = end + 1;
    }
}

bool LocalizationUtils::StringIsWhiteSpaces(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

} // namespace Quorvane::Template::Global::Localization
