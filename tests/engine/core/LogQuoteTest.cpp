// Outside text in log lines: what Quote makes of it.
#include "engine/core/util/Log.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each case pairs a text with the exact result expected of Quote. Control characters and bytes
// that do not form acceptable UTF-8 come out as \x and two uppercase hex digits, and quotes and
// backslashes get a backslash in front.
TEST(LogQuote, OutsideTextCannotBreakOrForgeALine) {
    const struct {
        const char* what;
        // A std::string, so that the NUL case can give its length of 3 and keep the byte behind
        // the NUL.
        std::string text;
        std::string quoted;
    } cases[] = {
        {"plain", "com.example.app", "'com.example.app'"},
        {"line breaks", "a\r\nb\n", "'a\\x0D\\x0Ab\\x0A'"},
        {"a NUL", std::string("a\0b", 3), "'a\\x00b'"},
        {"terminal escapes and DEL", "\x1B[2J\x7F", "'\\x1B[2J\\x7F'"},
        {"tab", "a\tb", "'a\\x09b'"},
        {"quotes", "it's \"x\"", "'it\\'s \\\"x\\\"'"},
        // A backslash of the text is doubled, so that it never reads as an escape.
        {"backslash", "C:\\x0A", "'C:\\\\x0A'"},
        {"UTF-8 kept",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE7\xAE\x80\xE4\xBD\x93 \xF0\x9F\x98\x80",
         "'Gr\xC3\xBC\xC3\x9F"
         "e \xE7\xAE\x80\xE4\xBD\x93 \xF0\x9F\x98\x80'"},
        {"a cut-short sequence", "\xC3(", "'\\xC3('"},
        {"a lone continuation byte", "a\x80", "'a\\x80'"},
        {"an overlong slash", "\xC0\xAF", "'\\xC0\\xAF'"},
        {"a surrogate", "\xED\xA0\x80", "'\\xED\\xA0\\x80'"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "'\\xF4\\x90\\x80\\x80'"},
        {"the C1 next-line control",
         "a\xC2\x85"
         "b",
         "'a\\xC2\\x85b'"},
        {"the line separator",
         "a\xE2\x80\xA8"
         "b",
         "'a\\xE2\\x80\\xA8b'"},
        {"empty", "", "''"},
        {"long", std::string(70, 'w'), "'" + std::string(60, 'w') + "...'"},
        // A cut never splits a character.
        {"long UTF-8",
         [] {
             // Forty characters of two bytes each, 80 bytes in all.
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "\xC3\xA9";
             return s;
         }(),
         [] {
             std::string s = "'";
             // Thirty of them fill 60 bytes, the same limit as in the case of 70 letters: the
             // limit counts bytes, not characters.
             for (int i = 0; i < 30; ++i)
                 s += "\xC3\xA9";
             return s + "...'";
         }()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Engine::Quote(c.text), c.quoted) << c.what;
    // Excerpt is the same text without the quotes.
    EXPECT_EQ(Engine::Excerpt("a\nb'"), "a\\x0Ab\\'");
    // The second argument replaces the limit of 60, so 100 letters pass uncut.
    EXPECT_EQ(Engine::Quote(std::string(100, 'x'), 200), "'" + std::string(100, 'x') + "'");
}

} // namespace
