/*
 * Checks the way from font files to lines and placed glyphs. Fonts come from the asset database,
 * from bytes in memory or from deliberately damaged copies, and must either load or be refused
 * with an error naming them. The layout tests make a label of a given width and read its lines
 * back, looking at where they break, what they contain and how wide they are. Alignment is checked
 * on the vertices of the built canvas, and the decoding of UTF-8 is checked by itself.
 */
#include "tests/engine/ui/UiFixture.hpp"

#include "engine/core/asset/Assets.hpp"

#include <gmock/gmock.h>

#include <fstream>
#include <functional>
#include <iterator>

using namespace Engine;
using UiTests::UiTest;

namespace {

class TextLayout : public UiTest {
protected:
    // Each call makes its own unscaled canvas, so label units are screen pixels and the widths in
    // the tests can be weighed against the font size of 20. Labels made earlier in a test stay
    // where they are.
    Text* Label(const std::string& value, Vector2 size, const std::string& font = "DejaVuSans.ttf") {
        GameObject* canvas = MakeCanvas("Canvas", false);
        Text* t = MakeRect(canvas, "Label", {0, 0}, size)->AddComponent<Text>();
        t->Font = Ref<Font>(AssetDatabase::Load<Font>(font));
        t->FontSize = 20;
        t->SetText(value);
        return t;
    }
    // Keeps just the characters of each line, laid out at scale 1. Tests that need widths read
    // LayoutLines themselves.
    static std::vector<std::u32string> Lines(const Text& t) {
        std::vector<std::u32string> out;
        for (auto& l : t.LayoutLines(1))
            out.push_back(l.chars);
        return out;
    }
};

TEST_F(TextLayout, TheBundledFontsLoadByNameAndHoldTheirScripts) {
    Font* dejavu = AssetDatabase::Load<Font>("DejaVuSans.ttf");
    Font* cjk = AssetDatabase::Load<Font>("WenQuanYiMicroHei.ttc");
    Font* builtIn = Font::Default();
    // Stops here if a font is missing, because the checks below use the pointers.
    ASSERT_TRUE(dejavu && cjk && builtIn);
    EXPECT_EQ(builtIn, AssetDatabase::Load<Font>("Arial.ttf"));
    // The fonts are cut down to what the game draws: the Russian language's
    // own name is drawn with the Latin-and-Cyrillic one.
    for (char32_t c : std::u32string(U"Русский"))
        EXPECT_TRUE(dejavu->HasCharacter(c)) << static_cast<uint32_t>(c);
    // The Han character is missing from this font, so text in those scripts needs the other file.
    EXPECT_FALSE(dejavu->HasCharacter(U'漢'));
    for (char32_t c : std::u32string(U"漢語우리말日本語"))
        EXPECT_TRUE(cjk->HasCharacter(c)) << static_cast<uint32_t>(c);
    EXPECT_TRUE(builtIn->HasCharacter(U'ç'));
}

TEST_F(TextLayout, BrokenFontFileFailsWithItsName) {
    Font f;
    // Plain text with no font header at all, the simplest kind of unusable file.
    EXPECT_FALSE(
        f.LoadMemory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '!', '!', '!'}, "broken.ttf"));
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "broken.ttf"));
    EXPECT_FALSE(f.IsLoaded());
    // A label with an unloadable font draws nothing instead of failing.
    GameObject* canvas = MakeCanvas();
    Text* t = MakeRect(canvas, "Label", {0, 0}, {100, 100})->AddComponent<Text>();
    t->Font = Ref<Font>(&f);
    t->SetText("abc");
    EXPECT_EQ(UiSystem::Ensure().BuildGeometry().glyphs, 0);
    // The label lives on in the scene while f is a local, so the reference is dropped before f
    // goes away.
    t->Font = nullptr;
}

TEST_F(TextLayout, TruncatedFontFileFailsWithoutReadingPastItsEnd) {
    // A font cut short (an interrupted copy) still starts like a real one; its
    // table directory points past the end of the bytes that are there.
    std::ifstream in(World::Get().AssetsDir() / "fonts" / "DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(in);
    const std::vector<unsigned char> whole((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // Makes sure that the fixed lengths below really cut the file short.
    ASSERT_GT(whole.size(), 4096u);
    // The header takes 12 bytes and each table record 16. 40 bytes therefore end inside the second
    // record and 300 leave room for at most 18, while the longer cuts reach into the table data.
    for (size_t keep : {size_t(40), size_t(300), size_t(4096), whole.size() / 2}) {
        Font f;
        EXPECT_FALSE(f.LoadMemory(
            std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(keep)), "cut.ttf"))
            << keep;
        EXPECT_FALSE(f.IsLoaded());
        // A font that failed to load must still answer questions, with no rather than by reading
        // tables it does not have.
        EXPECT_FALSE(f.HasCharacter(U'a'));
    }
    EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "cut.ttf"));
    Font ok;
    // The same bytes uncut do load, so the refusals above come from the cuts.
    EXPECT_TRUE(ok.LoadMemory(whole, "whole.ttf"));
}

// Font files whose tables are damaged in place: the directory is intact, the
// content is not.
struct FontDamage {
    const char* label;
    // Edits a fresh copy of the file's bytes in place, so one case cannot affect another.
    std::function<void(std::vector<unsigned char>&)> damage;
};

// Font files store numbers with the high byte first: the bytes 01 02 give 258. The caller must
// make sure that at + 1 is inside the file.
uint32_t Be16(const std::vector<unsigned char>& b, size_t at) {
    return (uint32_t(b[at]) << 8) | b[at + 1];
}
// Two 16-bit halves, the high one first: 00 01 00 00 gives 65536. The value is unsigned, so a set
// top bit does not turn it negative.
uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
    return (Be16(b, at) << 16) | Be16(b, at + 2);
}
// Writes the low 16 bits, high byte first, and drops anything above them.
void Put16(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
// Offset and length of a table of a single font file.
std::pair<size_t, size_t> FindTable(const std::vector<unsigned char>& b, const char* tag) {
    // The number of tables is at byte 4. Records start at 12 and hold the tag, a checksum, the
    // offset and the length, so record 2 starts at 44 with its offset at 52 and its length at 56.
    for (size_t i = 0; i < Be16(b, 4); ++i) {
        const size_t r = 12 + 16 * i;
        if (std::equal(tag, tag + 4, b.begin() + static_cast<long>(r)))
            return {Be32(b, r + 8), Be32(b, r + 12)};
    }
    // A missing table has length zero, which the length check in Fill reports as a failure.
    return {0, 0};
}
// Overwrites a table from byte from to its end and leaves the file's directory alone. Seed 0
// writes 0xFF throughout; any other seed gives a byte sequence that looks random but is the same
// in each run, so a failure can be repeated.
void Fill(std::vector<unsigned char>& b, const char* tag, size_t from, unsigned seed) {
    auto [at, length] = FindTable(b, tag);
    ASSERT_GT(length, from) << tag;
    unsigned x = seed;
    for (size_t i = from; i < length; ++i) {
        // Unsigned arithmetic wraps, which this generator relies on. The byte is taken from bits
        // 16 to 23 because the lowest bits of such a sequence repeat quickly.
        x = x * 1103515245u + 12345u;
        b[at + i] = seed ? static_cast<unsigned char>(x >> 16) : 0xFF;
    }
}

// TextLayout already brings the test base class, so the parameter is added through the interface
// alone.
class DamagedFonts : public TextLayout, public ::testing::WithParamInterface<FontDamage> {};

TEST_P(DamagedFonts, AreRejectedByNameOrLaidOutWithoutReadingOutsideTheFile) {
    std::ifstream in(World::Get().AssetsDir() / "fonts" / "DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(in);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GetParam().damage(bytes);
    Font f;
    // Both outcomes are accepted. A font may be refused, and then the error must name it; if it
    // loads, the rest of the test makes it go through its damaged tables.
    if (!f.LoadMemory(bytes, "damaged.ttf")) {
        EXPECT_TRUE(tw.Log().ContainsSubstring(LogLevel::Error, "The font 'damaged.ttf' cannot be used"));
        return;
    }
    // Laid out, measured, kerned and rasterised: every glyph the text reaches.
    GameObject* canvas = MakeCanvas();
    Text* t = MakeRect(canvas, "Label", {0, 0}, {400, 200})->AddComponent<Text>();
    t->Font = Ref<Font>(&f);
    t->FontSize = 24;
    // Mixes pairs that are usually kerned, Cyrillic, digits and an accented letter, so one label
    // reaches several parts of the tables.
    t->SetText("AVAWay To kern, Жж 123 ÿ");
    UiSystem::Ensure().BuildGeometry();
    // A second size, apart from the label's 24. The loop asks for every seventh code point below
    // 0x3000, 1756 in all, whether the font has it or not.
    GlyphAtlas& atlas = f.Atlas(30);
    for (uint32_t cp = 0; cp < 0x3000; cp += 7)
        atlas.Get(cp);
    atlas.Kerning(atlas.Get('A'), atlas.Get('V'));
    // Dropped before the local font goes away. The early return above needs no such step, as no
    // label exists by then.
    t->Font = nullptr;
}

// The offsets keep a table's start readable so that the damage is met deeper in. A cmap has 4
// bytes and then 8 per subtable record, so with 3 records the garbage starts at byte 28, or at 34
// in the second variant. hhea + 34 holds the count of metrics and maxp + 4 the count of glyphs;
// 0xFFFF makes them claim more than the other tables hold.
INSTANTIATE_TEST_SUITE_P(
    Fonts, DamagedFonts,
    ::testing::Values(
        FontDamage{"cmap all ones", [](auto& b) { Fill(b, "cmap", 0, 0); }},
        FontDamage{"cmap subtables garbage",
                   [](auto& b) { Fill(b, "cmap", 4 + 8 * Be16(b, FindTable(b, "cmap").first + 2), 7); }},
        FontDamage{"cmap subtables garbage 2",
                   [](auto& b) { Fill(b, "cmap", 4 + 8 * Be16(b, FindTable(b, "cmap").first + 2) + 6, 11); }},
        FontDamage{"glyf garbage", [](auto& b) { Fill(b, "glyf", 0, 3); }},
        FontDamage{"loca beyond glyf", [](auto& b) { Fill(b, "loca", 0, 0); }},
        FontDamage{"loca garbage", [](auto& b) { Fill(b, "loca", 0, 5); }},
        FontDamage{"metrics count beyond hmtx",
                   [](auto& b) { Put16(b, FindTable(b, "hhea").first + 34, 0xFFFF); }},
        FontDamage{"glyph count beyond loca",
                   [](auto& b) { Put16(b, FindTable(b, "maxp").first + 4, 0xFFFF); }},
        FontDamage{"GPOS garbage", [](auto& b) { Fill(b, "GPOS", 10, 9); }},
        FontDamage{"GPOS all ones", [](auto& b) { Fill(b, "GPOS", 4, 0); }},
        FontDamage{"every glyph made of itself",
                   [](auto& b) {
                       // Composite glyphs whose one component is the glyph itself.
                       const auto [loca, locaLength] = FindTable(b, "loca");
                       const auto glyf = FindTable(b, "glyf").first;
                       // loca holds 32-bit byte offsets when this field is 1, otherwise 16-bit
                       // values counted in units of two bytes: a stored 100 means byte 200.
                       const bool longOffsets = Be16(b, FindTable(b, "head").first + 50) == 1;
                       const size_t glyphs = Be16(b, FindTable(b, "maxp").first + 4);
                       for (size_t g = 0; g < glyphs; ++g) {
                           const size_t g1 =
                               longOffsets ? Be32(b, loca + 4 * g) : 2 * size_t(Be16(b, loca + 2 * g));
                           // A glyph ends where the next one starts. Reading entry g + 1 is fine
                           // for the last glyph too, because loca has one entry more than there
                           // are glyphs.
                           const size_t g2 = longOffsets ? Be32(b, loca + 4 * g + 4)
                                                         : 2 * size_t(Be16(b, loca + 2 * g + 2));
                           // Skips empty glyphs and those too short for the edit. The writes reach
                           // byte 13 of the glyph, so 16 bytes keep them out of its neighbour.
                           if (g2 < g1 + 16)
                               continue;
                           Put16(b, glyf + g1, 0xFFFF);      // one contour less than none: a composite
                           Put16(b, glyf + g1 + 10, 0x0002); // x and y offsets, no more components
                           // The component's glyph number, after the 10-byte glyph header and the
                           // flags. Naming the glyph itself means that following components
                           // without a limit would never end.
                           Put16(b, glyf + g1 + 12, static_cast<uint32_t>(g));
                       }
                       (void)locaLength;
                   }}),
    [](const ::testing::TestParamInfo<FontDamage>& i) {
        // Test names may hold only letters, digits and underscores, so "cmap all ones" becomes
        // cmap_all_ones. Labels must stay distinct after this replacement.
        std::string n = i.param.label;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST_F(TextLayout, NewlinesBreakAndLongLinesWrapAtSpaces) {
    Text* t = Label("one two three four\nfive", {90, 200});
    const auto lines = Lines(*t);
    // The newline alone would give two lines, so a third proves that the long part wrapped.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), U"five");
    for (auto& l : t->LayoutLines(1))
        EXPECT_LE(l.width, 90.01f);
    // No line starts or ends with the space it broke at.
    for (auto& l : lines) {
        // Stops on an empty line, as front and back need a character.
        ASSERT_FALSE(l.empty());
        EXPECT_NE(l.front(), U' ');
        EXPECT_NE(l.back(), U' ');
    }
    // Without wrapping only the newline breaks. The member is written directly, so this also shows
    // that the next layout uses the new setting.
    t->HorizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(Lines(*t), (std::vector<std::u32string>{U"one two three four", U"five"}));
}

TEST_F(TextLayout, WordsWithoutSpacesBreakAnywhereAndCjkBreaksBetweenCharacters) {
    Text* t = Label("aaaaaaaaaaaaaaaaaaaa", {60, 200});
    auto lines = Lines(*t);
    EXPECT_GT(lines.size(), 1u);
    std::u32string joined;
    for (auto& l : lines)
        joined += l;
    // Joining the lines gives the word back, so a forced break neither loses a letter nor adds a
    // hyphen.
    EXPECT_EQ(joined, U"aaaaaaaaaaaaaaaaaaaa");

    // At 20 units a character, two fit into 45 and three do not, so eight characters make four
    // lines without any space.
    Text* cjk = Label("漢語漢語漢語漢語", {45, 200}, "WenQuanYiMicroHei.ttc");
    lines = Lines(*cjk);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], U"漢語");
}

TEST_F(TextLayout, CjkLinesKeepTheirPunctuationAndHangulBreaksAtSpaces) {
    // Closing marks, small kana and the long-vowel mark belong to the character before them and
    // may not open a line. The opening brackets below may not end one.
    const std::u32string neverFirst = U"。、！？」』）ーっゃ…";
    const std::u32string neverLast = U"「『（";
    // The widths hold about three or four characters. In the first text a plain break after three
    // would put the full stop at the start of line two, and in the second it would leave the
    // opening bracket at the end of line one, so the break has to move.
    struct Case {
        const char* text;
        float width;
    } cases[] = {{"あいう。えおかき、くけこ", 65},
                 {"あい「うえお」かきくけ", 65},
                 {"今日はいい天気ですね！明日も晴れ。", 85},
                 {"ちょっと待って、スーパーへ行こう。", 65},
                 {"在屏幕任意位置拖动即可控制方向。", 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Text* t = Label(c.text, {c.width, 400}, "WenQuanYiMicroHei.ttc");
        const auto lines = Lines(*t);
        ASSERT_GT(lines.size(), 1u);
        std::u32string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_FALSE(lines[i].empty());
            // The first line starts where the text does, so no break chose its first character.
            // The last line is left out below for the same reason.
            if (i > 0) {
                EXPECT_EQ(neverFirst.find(lines[i].front()), std::u32string::npos) << "line " << i;
            }
            if (i + 1 < lines.size()) {
                EXPECT_EQ(neverLast.find(lines[i].back()), std::u32string::npos) << "line " << i;
            }
            joined += lines[i];
        }
        EXPECT_EQ(joined, DecodeUtf8(c.text)) << "nothing is lost or added";
        for (auto& l : t->LayoutLines(1))
            EXPECT_LE(l.width, c.width + 0.01f);
    }

    // Korean words are kept whole; a word longer than the line still breaks.
    Text* ko = Label("우리말 좋아요 한국어", {90, 400}, "WenQuanYiMicroHei.ttc");
    // Three syllables take about 60 of the 90 units, so two words never share a line. The spaces
    // at the breaks belong to neither line.
    EXPECT_EQ(Lines(*ko), (std::vector<std::u32string>{U"우리말", U"좋아요", U"한국어"}));
    Text* longWord = Label("가나다라마바사아자차", {90, 400}, "WenQuanYiMicroHei.ttc");
    const auto pieces = Lines(*longWord);
    EXPECT_GT(pieces.size(), 1u);
    std::u32string joined;
    for (auto& l : pieces)
        joined += l;
    // The ten syllables have no space to break at, so the word is cut, but with nothing lost.
    EXPECT_EQ(joined, U"가나다라마바사아자차");

    // Latin inside Chinese may break where the scripts meet.
    Text* mixed = Label("使用Freefall游戏", {90, 400}, "WenQuanYiMicroHei.ttc");
    const auto mixedLines = Lines(*mixed);
    ASSERT_GT(mixedLines.size(), 1u);
    // The break falls where Chinese meets Latin, though there is no space. The Latin word is not
    // split to fill the rest of the line.
    EXPECT_EQ(mixedLines[0], U"使用");
}

TEST_F(TextLayout, AlignmentPlacesGlyphsInsideTheRectangle) {
    struct Case {
        TextAnchor align;
        int column; // 0 left, 1 centre, 2 right
        int row;    // 0 top, 1 middle, 2 bottom
    } cases[] = {{TextAnchor::UpperLeft, 0, 0},
                 {TextAnchor::MiddleCenter, 1, 1},
                 {TextAnchor::LowerRight, 2, 2},
                 {TextAnchor::UpperRight, 2, 0},
                 {TextAnchor::LowerLeft, 0, 2}};
    for (const Case& c : cases) {
        Text* t = Label("Hi", {300, 200});
        t->Alignment = c.align;
        // The canvas's vertices exist only after a build, and it must come after the alignment is
        // set.
        UiSystem::Ensure().BuildGeometry();
        const DrawList& list = t->GetCanvas()->Geometry();
        ASSERT_FALSE(list.vertices.empty());
        // The box around all vertices. The label is the canvas's only graphic, so this is the box
        // of the two letters.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (auto& v : list.vertices) {
            minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
        }
        // The label spans x 120..420, y 380..580 on a 540 x 960 screen.
        const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
        EXPECT_GE(minX, 119.0f);
        EXPECT_LE(maxX, 421.0f);
        EXPECT_GE(minY, 379.0f);
        EXPECT_LE(maxY, 581.0f);
        // The two letters take roughly 30 pixels, so their centre lies about 15 from the edge they
        // are aligned to: 120 + 15 = 135 and 420 - 15 = 405. Y grows upwards, so the top row is
        // 580 - 15 = 565. The tolerance of 20 is far below the distance between neighbouring
        // places.
        const float expectX[3] = {135, 270, 405}, expectY[3] = {565, 480, 395};
        EXPECT_NEAR(cx, expectX[c.column], 20) << static_cast<int>(c.align);
        EXPECT_NEAR(cy, expectY[c.row], 20) << static_cast<int>(c.align);
        // The next case makes a canvas of its own, so the finished one is switched off first.
        t->GetCanvas()->GetGameObject()->SetActive(false);
    }
}

TEST_F(TextLayout, Utf8DecodingReplacesMalformedBytes) {
    // The literal is split because a hex escape takes in all hex digits after it, and the a of
    // "ais" is one. The same holds for the b further down.
    EXPECT_EQ(DecodeUtf8("Fran\xC3\xA7"
                         "ais"),
              U"Français");
    // Three bytes make one character: the payload bits of E6, BC and A2 join to 0x6F22.
    EXPECT_EQ(DecodeUtf8("\xE6\xBC\xA2"), U"漢");
    EXPECT_EQ(DecodeUtf8("a\xFF"
                         "b"),
              U"a\uFFFDb");
    // A three-byte character cut after its second byte gives one replacement mark for the whole
    // remainder, not one for each byte.
    EXPECT_EQ(DecodeUtf8("\xE6\xBC"), U"\uFFFD");
}

} // namespace
