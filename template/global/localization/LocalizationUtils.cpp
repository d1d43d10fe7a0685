/*
 * Splits key texts at the separator and checks or repairs UTF-8. The two UTF-8 functions walk the
 * text with one shared decoder, which reports either the length of a good sequence or how many
 * bytes to skip, so they agree on what is malformed. Nothing is kept between calls.
 */
#include "template/global/localization/LocalizationUtils.hpp"

namespace Quorvane::Template::Global::Localization {

// With "a~~ ~b" the pieces are "a", " " and "b", or just "a" and "b" when `exceptWhiteSpaces` is
// set. `keys` is not cleared first.
void LocalizationUtils::SpliTextOnKeys(std::string_view text, bool exceptWhiteSpaces,
                                       std::vector<std::string>& keys) {
    size_t start = 0;
    // `start` may equal the size, after a final separator or for an empty text; that piece is
    // empty and skipped, and the next `start` ends the loop.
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

// An empty text counts as white space too.
bool LocalizationUtils::StringIsWhiteSpaces(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

namespace {

// The length of the well-formed sequence at `i`, or 0 with `bad` set to the
// bytes that make up its maximal ill-formed start (at least one).
size_t SequenceAt(std::string_view text, size_t i, size_t& bad) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // checks.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below U+0800
        if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong below U+10000
        if (lead == 0xF4)
            high = 0x8F; // past U+10FFFF
    } else {
        // Reached by stray continuation bytes (0x80 to 0xBF), by 0xC0 and 0xC1, which could only
        // start overlong forms, and by 0xF5 and above.
        bad = 1;
        return 0;
    }
    // `k` counts the bytes accepted so far. For E2 82 41 it stops at 2, so the two bytes are
    // reported as bad and 41 is read again as a character of its own.
    size_t k = 1;
    for (; k < length && i + k < text.size(); ++k) {
        const unsigned char c = byte(i + k);
        if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
            break;
    }
    if (k == length)
        return length;
    bad = k;
    return 0;
}

} // namespace

bool LocalizationUtils::IsValidUtf8(std::string_view text) {
    size_t bad = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceAt(text, i, bad);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// `out` stays unused until the first bad piece, so well-formed text is never copied. For the bytes
// 61 FF 62, `out` starts as "a", gains U+FFFD, then "b".
bool LocalizationUtils::ReplaceInvalidUtf8(std::string& text) {
    constexpr std::string_view Replacement = "\xEF\xBF\xBD";
    std::string out;
    bool replaced = false;
    size_t i = 0;
    while (i < text.size()) {
        size_t bad = 0;
        const size_t length = SequenceAt(text, i, bad);
        if (length > 0) {
            if (replaced)
                out.append(text, i, length);
            i += length;
            continue;
        }
        if (!replaced) {
            out.assign(text, 0, i);
            replaced = true;
        }
        out += Replacement;
        i += bad;
    }
    if (replaced)
        text.swap(out);
    return replaced;
}

} // namespace Quorvane::Template::Global::Localization
