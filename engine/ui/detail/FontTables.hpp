/*
 * Reads TrueType tables in place from a font's bytes, to check them and to answer glyph, outline
 * and kerning queries. Read comes first: it locates the tables, checks their sizes against the
 * glyph count and picks a character map, and the queries rely on what it stored. Positions are
 * kept as offsets from the start of the bytes, and numbers are decoded on each access. Outline
 * checks are the exception: their results are remembered per glyph.
 */
#pragma once
// Internal to the UI module: the checks a font file passes before the font
// reader sees it, and the table lookups the text layout uses.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

// The font reader (stb_truetype) trusts every offset and count in the file, so
// a damaged table would send it outside the bytes or round a composite glyph
// for ever. These checks and the lookups below read the tables it would read,
// staying inside them; what does not fit is rejected, or drawn as a missing glyph.
class FontTables {
public:
    // Where a table lies, counted from the start of the file. A length of zero stands for a table
    // that was not found.
    struct Table {
        size_t offset = 0, length = 0;
        bool Present() const { return length > 0; }
    };

    // Keeps a reference, not a copy: the bytes must outlive this object and stay unchanged, since
    // offsets and outline results are remembered.
    explicit FontTables(const std::vector<unsigned char>& bytes) : b(bytes) {}

    // False, with the reason, when the font cannot be used safely.
    bool Read(size_t fontOffset, std::string& why) {
        const size_t tables = U16(fontOffset + 4);
        for (size_t i = 0; i < tables; ++i) {
            // The directory has a 12-byte header and 16-byte records, each with a tag, checksum,
            // offset and length. For a font at 0, record 2 starts at 44, with its offset at 52 and
            // its length at 56.
            const size_t record = fontOffset + 12 + 16 * i;
            const Table t{U32(record + 8), U32(record + 12)};
            const std::string tag(reinterpret_cast<const char*>(b.data() + record), 4);
            // The first record with a nonzero length wins; later ones with the same tag are
            // ignored.
            for (auto& [name, table] : {std::pair<const char*, Table*>{"cmap", &cmap},
                                        {"head", &head},
                                        {"hhea", &hhea},
                                        {"hmtx", &hmtx},
                                        {"maxp", &maxp},
                                        {"loca", &loca},
                                        {"glyf", &glyf},
                                        {"kern", &kern},
                                        {"GPOS", &gpos}})
                if (tag == name && !table->Present())
                    *table = t;
        }
        // Fonts with CFF outlines have no glyf table and are turned away here.
        if (!glyf.Present() || !loca.Present()) {
            why = "it has no TrueType outlines (glyf and loca tables)";
            return false;
        }
        // The minimum lengths cover the fields read below, such as the two bytes at 50 in head, at
        // 34 in hhea and at 4 in maxp.
        if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || !cmap.Present() || !hmtx.Present()) {
            why = "a required table (head, hhea, maxp, cmap, hmtx) is missing or too short";
            return false;
        }
        numGlyphs = U16(maxp.offset + 4);
        locFormat = U16(head.offset + 50);
        const uint32_t unitsPerEm = U16(head.offset + 18);
        const size_t longMetrics = U16(hhea.offset + 34);
        if (numGlyphs == 0 || locFormat > 1 || unitsPerEm < 16 || longMetrics == 0) {
            why = "its head, hhea or maxp values are out of range";
            return false;
        }
        // The first longMetrics glyphs take 4 bytes each and the rest 2. With 100 glyphs and 90
        // long metrics, that is 360 + 20 = 380 bytes.
        const size_t shortMetrics = numGlyphs > longMetrics ? numGlyphs - longMetrics : 0;
        if (hmtx.length < 4 * longMetrics + 2 * shortMetrics) {
            why = "its hmtx table is shorter than its glyph count";
            return false;
        }
        // There is one entry more than there are glyphs, because a glyph ends where the next entry
        // starts. CheckOutline reads entry glyph + 1 on the strength of this test.
        if (loca.length < (numGlyphs + 1) * (locFormat ? 4 : 2)) {
            why = "its loca table is shorter than its glyph count";
            return false;
        }
        if (!ChooseCmap()) {
            why = "it has no readable Unicode character map (cmap)";
            return false;
        }
        return true;
    }

    // The glyph of a code point, 0 (the missing glyph) when there is none.
    int GlyphIndex(uint32_t cp) const {
        const uint32_t g = Lookup(cp);
        // A damaged map can name a glyph the font does not have; that becomes the missing glyph
        // too.
        return g < numGlyphs ? static_cast<int>(g) : 0;
    }

    // Whether the glyph's outline lies inside its table (composites checked
    // through every component), so that measuring and rasterising it stays
    // inside the file.
    bool OutlineReadable(int glyph) {
        auto it = outlineOk.find(glyph);
        if (it != outlineOk.end())
            return it->second;
        const bool ok = CheckOutline(static_cast<uint32_t>(glyph), 0);
        // Stores the answer for the glyph asked about; components visited on the way are not
        // stored.
        outlineOk.emplace(glyph, ok);
        return ok;
    }

    // Horizontal kerning in font units, read the way the rasteriser would.
    int Kerning(int left, int right) const {
        // A GPOS table decides alone: if it yields 0 for the pair, the kern table is not
        // consulted.
        if (gpos.Present())
            return GposKerning(static_cast<uint32_t>(left), static_cast<uint32_t>(right));
        if (kern.Present())
            return KernKerning(static_cast<uint32_t>(left), static_cast<uint32_t>(right));
        return 0;
    }

private:
    // Reads outside the file give 0; the checks above compare against table lengths.
    uint32_t U8(size_t at) const { return at < b.size() ? b[at] : 0; }
    // Font files are big-endian, whatever the machine: bytes 0x12 0x34 give 0x1234.
    uint32_t U16(size_t at) const { return (U8(at) << 8) | U8(at + 1); }
    uint32_t U32(size_t at) const { return (U16(at) << 16) | U16(at + 2); }
    // Narrowing to 16 bits first restores the sign: 0xFFCE becomes -50.
    int32_t S16(size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(U16(at))); }
    // Whether n bytes from at lie in the table. It subtracts instead of adding, so a huge offset
    // or count cannot wrap round and pass. For a table at 100 of length 20, 8 bytes at 112 fit and
    // 9 do not.
    static bool Inside(const Table& t, size_t at, size_t n) {
        return at >= t.offset && at - t.offset <= t.length && n <= t.length - (at - t.offset);
    }

    // Picks the best-ranked Unicode subtable that fits, and stores its place and format for
    // Lookup.
    bool ChooseCmap() {
        const size_t records = U16(cmap.offset + 2);
        if (!Inside(cmap, cmap.offset, 4 + 8 * records))
            return false;
        int best = 0;
        for (size_t i = 0; i < records; ++i) {
            const size_t r = cmap.offset + 4 + 8 * i;
            const uint32_t platform = U16(r), encoding = U16(r + 2);
            const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
            // Subtable offsets count from the start of the cmap table, not from the record.
            const size_t sub = cmap.offset + static_cast<size_t>(U32(r + 4));
            if (!unicode || !Inside(cmap, sub, 4))
                continue;
            const uint32_t format = U16(sub);
            // Full-range tables first, then the basic plane's.
            const int rank = format == 12 || format == 13 ? 3
                             : format == 4                ? 2
                             : format == 6 || format == 0 ? 1
                                                          : 0;
            // A strictly higher rank is needed, so the first of equals stays. A high-ranked
            // subtable that does not fit leaves the earlier choice in place.
            if (rank > best && SubtableFits(sub, format)) {
                best = rank;
                cmapSub = sub;
                cmapFormat = format;
            }
        }
        return best > 0;
    }

    bool SubtableFits(size_t sub, uint32_t format) {
        switch (format) {
        case 0:
            return Inside(cmap, sub, 6 + 256);
        case 4: {
            // The file stores twice the segment count. Three segments need 16 + 24 = 40 bytes: a
            // 14-byte header, the 2-byte pad and four arrays of 2-byte values.
            const size_t segments = U16(sub + 6) / 2;
            // end codes, a pad, start codes, deltas, range offsets
            if (segments == 0 || !Inside(cmap, sub, 16 + 8 * segments))
                return false;
            // The glyph array behind the segments is not covered by the size test, so Lookup
            // compares each position in it with this end.
            cmapEnd = cmap.offset + cmap.length;
            return true;
        }
        case 6:
            // The first test makes sure the count itself lies in the table before it is used;
            // formats 12 and 13 do the same.
            return Inside(cmap, sub, 10) && Inside(cmap, sub, 10 + 2 * static_cast<size_t>(U16(sub + 8)));
        case 12:
        case 13:
            return Inside(cmap, sub, 16) && Inside(cmap, sub, 16 + 12 * static_cast<size_t>(U32(sub + 12)));
        default:
            return false;
        }
    }

    uint32_t Lookup(uint32_t cp) const {
        const size_t s = cmapSub;
        switch (cmapFormat) {
        case 0:
            return cp < 256 ? U8(s + 6 + cp) : 0;
        case 6: {
            const uint32_t first = U16(s + 6), count = U16(s + 8);
            // Testing cp >= first beforehand keeps the unsigned subtraction from wrapping.
            return cp >= first && cp - first < count ? U16(s + 10 + 2 * (cp - first)) : 0;
        }
        case 4: {
            if (cp > 0xFFFF)
                return 0;
            const size_t segments = U16(s + 6) / 2;
            // The extra 2 skips the pad after the end codes. With three segments the arrays start
            // at s + 14, s + 22, s + 28 and s + 34.
            const size_t ends = s + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                         ranges = deltas + 2 * segments;
            // Segments are sorted by end code: the first whose end is not below cp.
            size_t lo = 0, hi = segments;
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                if (U16(ends + 2 * mid) < cp)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            // The code point lies above the last segment; below, one under the segment's start
            // falls in a gap between segments.
            if (lo == segments)
                return 0;
            const uint32_t start = U16(starts + 2 * lo);
            if (cp < start)
                return 0;
            const uint32_t delta = U16(deltas + 2 * lo);
            const uint32_t rangeOffset = U16(ranges + 2 * lo);
            // The delta is added modulo 65536, which lets it act as a negative number: 65 + 65476
            // gives glyph 5.
            if (rangeOffset == 0)
                return (cp + delta) & 0xFFFF;
            // The range offset counts from its own entry in the ranges array. An offset of 4 and a
            // code point 3 past the start lead 10 bytes beyond that entry.
            const size_t at = ranges + 2 * lo + rangeOffset + 2 * static_cast<size_t>(cp - start);
            if (at + 2 > cmapEnd)
                return 0;
            const uint32_t g = U16(at);
            // A stored 0 means no glyph, so the delta must not be added to it.
            return g == 0 ? 0 : (g + delta) & 0xFFFF;
        }
        case 12:
        case 13: {
            size_t lo = 0, hi = U32(s + 12);
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                const size_t group = s + 16 + 12 * mid;
                // Groups are sorted, with both ends included. In format 12 glyphs count up through
                // the group; in format 13 the whole group shares one. For a group starting at 65
                // with glyph 10, code point 67 gives 12 or 10.
                const uint32_t first = U32(group), last = U32(group + 4);
                if (cp < first)
                    hi = mid;
                else if (cp > last)
                    lo = mid + 1;
                else
                    return cmapFormat == 12 ? U32(group + 8) + (cp - first) : U32(group + 8);
            }
            return 0;
        }
        default:
            return 0;
        }
    }

    // Checks that the outline's data ends within its own glyf entry. The depth limit ends the
    // recursion for a composite that contains itself, which is then rejected.
    bool CheckOutline(uint32_t glyph, int depth) {
        // The rasteriser follows composite glyphs recursively.
        if (glyph >= numGlyphs || depth > 8)
            return false;
        // The short format stores half the offset: 150 stands for byte 300.
        const size_t g1 = locFormat ? U32(loca.offset + 4 * glyph) : 2 * size_t(U16(loca.offset + 2 * glyph));
        const size_t g2 =
            locFormat ? U32(loca.offset + 4 * glyph + 4) : 2 * size_t(U16(loca.offset + 2 * glyph + 2));
        if (g1 == g2)
            return g1 <= glyf.length; // no outline (a space)
        // Ten bytes are the fixed glyph header: the contour count and the bounding box.
        if (g2 < g1 || g2 > glyf.length || g2 - g1 < 10)
            return false;
        const size_t at = glyf.offset + g1, end = glyf.offset + g2;
        const int32_t contours = S16(at);
        // A negative contour count marks a composite glyph, handled further down.
        if (contours >= 0) {
            // Steps over the header and the contour end points, to the instruction length.
            size_t p = at + 10 + 2 * static_cast<size_t>(contours);
            if (p + 2 > end)
                return false;
            // The last contour's end point is the index of the last point, so one more is the
            // number of points.
            const size_t points = contours ? U16(p - 2) + size_t(1) : 0;
            p += 2 + U16(p); // instructions
            // Coordinates come after the flags and their sizes depend on them, so the flags are
            // walked first to add the sizes up.
            size_t xBytes = 0, yBytes = 0, flagsRead = 0;
            while (flagsRead < points) {
                if (p >= end)
                    return false;
                const uint32_t flags = U8(p++);
                size_t repeat = 1;
                // This bit says that the next byte counts further points with the same flags.
                if (flags & 8) {
                    if (p >= end)
                        return false;
                    repeat += U8(p++);
                }
                // A run longer than the points left is cut, so the byte totals cover just the real
                // points.
                repeat = std::min(repeat, points - flagsRead);
                // A short coordinate takes 1 byte, one equal to the previous takes none, others
                // take 2. Flags 0x0A followed by 3 describe four points: 4 bytes of x and 8 of y.
                xBytes += repeat * ((flags & 2) ? 1 : (flags & 16) ? 0 : 2);
                yBytes += repeat * ((flags & 4) ? 1 : (flags & 32) ? 0 : 2);
                flagsRead += repeat;
            }
            // Less than the full entry is fine, as entries may end in padding.
            return p + xBytes + yBytes <= end;
        }
        size_t p = at + 10;
        for (;;) {
            if (p + 4 > end)
                return false;
            const uint32_t flags = U16(p);
            const uint32_t component = U16(p + 2);
            // Components placed by matching points are not understood by the rasteriser.
            if (!(flags & 2))
                return false;
            // Skips the flags, the component's glyph index and the two placement values, which are
            // words or bytes.
            p += 4 + ((flags & 1) ? 4 : 2);
            // An optional transform follows: one scale (2 bytes), separate x and y scales (4) or a
            // 2 by 2 matrix (8).
            p += (flags & 8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0;
            if (p > end || !CheckOutline(component, depth + 1))
                return false;
            // Without the flag for more components, this was the last one.
            if (!(flags & 0x20))
                return true;
        }
    }

    int KernKerning(uint32_t left, uint32_t right) const {
        const size_t k = kern.offset;
        // Reads the first subtable alone, and only if it is horizontal and holds sorted pairs
        // (format 0). The pairs start at 18, after both headers.
        if (kern.length < 18 || U16(k + 2) < 1 || U16(k + 8) != 1)
            return 0;
        const size_t pairs = U16(k + 10);
        if (!Inside(kern, k + 18, 6 * pairs))
            return 0;
        // Pairs are sorted by left glyph, then right, so both form one key: glyphs 3 and 5 give
        // 0x00030005.
        const uint32_t needle = (left << 16) | right;
        size_t lo = 0, hi = pairs;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            const uint32_t straw = U32(k + 18 + 6 * mid);
            if (needle < straw)
                hi = mid;
            else if (needle > straw)
                lo = mid + 1;
            else
                return S16(k + 22 + 6 * mid);
        }
        return 0;
    }

    // Index of the glyph in a coverage table, -1 when absent.
    long Coverage(size_t table, uint32_t glyph) const {
        if (!Inside(gpos, table, 4))
            return -1;
        const uint32_t format = U16(table);
        const size_t count = U16(table + 2);
        // Format 1 is a sorted list of glyphs, and the coverage index is the place in it.
        if (format == 1) {
            if (!Inside(gpos, table + 4, 2 * count))
                return -1;
            size_t lo = 0, hi = count;
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                const uint32_t g = U16(table + 4 + 2 * mid);
                if (glyph < g)
                    hi = mid;
                else if (glyph > g)
                    lo = mid + 1;
                else
                    return static_cast<long>(mid);
            }
        } else if (format == 2) {
            // Format 2 holds ranges with the index of their first glyph. In a range from 20 to 29
            // that starts at index 5, glyph 23 has index 8.
            if (!Inside(gpos, table + 4, 6 * count))
                return -1;
            size_t lo = 0, hi = count;
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                const size_t r = table + 4 + 6 * mid;
                if (glyph < U16(r))
                    hi = mid;
                else if (glyph > U16(r + 2))
                    lo = mid + 1;
                else
                    return static_cast<long>(U16(r + 4) + glyph - U16(r));
            }
        }
        return -1;
    }

    // The glyph's class in a class definition table. A glyph that is not listed has class 0, which
    // is a real class; -1 means the table cannot be read.
    long GlyphClass(size_t table, uint32_t glyph) const {
        if (!Inside(gpos, table, 6))
            return -1;
        const uint32_t format = U16(table);
        if (format == 1) {
            const uint32_t first = U16(table + 2);
            const size_t count = U16(table + 4);
            if (glyph >= first && glyph - first < count && Inside(gpos, table + 6, 2 * count))
                return static_cast<long>(U16(table + 6 + 2 * (glyph - first)));
            return 0;
        }
        if (format == 2) {
            const size_t count = U16(table + 2);
            if (!Inside(gpos, table + 4, 6 * count))
                return -1;
            size_t lo = 0, hi = count;
            while (lo < hi) {
                const size_t mid = (lo + hi) / 2;
                const size_t r = table + 4 + 6 * mid;
                if (glyph < U16(r))
                    hi = mid;
                else if (glyph > U16(r + 2))
                    lo = mid + 1;
                else
                    return static_cast<long>(U16(r + 4));
            }
            return 0;
        }
        return -1;
    }

    // Pair adjustment (lookup type 2) with only an x advance on the first glyph.
    int GposKerning(uint32_t left, uint32_t right) const {
        const size_t g = gpos.offset;
        if (gpos.length < 10 || U16(g) != 1 || U16(g + 2) != 0)
            return 0;
        const size_t list = g + U16(g + 8);
        // Offsets here are relative to the structure that holds them: the list to the table, a
        // lookup to the list, a subtable to its lookup.
        const size_t lookups = U16(list);
        if (!Inside(gpos, list, 2 + 2 * lookups))
            return 0;
        for (size_t i = 0; i < lookups; ++i) {
            const size_t lookup = list + U16(list + 2 + 2 * i);
            if (!Inside(gpos, lookup, 6) || U16(lookup) != 2)
                continue;
            const size_t subtables = U16(lookup + 4);
            if (!Inside(gpos, lookup + 6, 2 * subtables))
                continue;
            for (size_t s = 0; s < subtables; ++s) {
                const size_t t = lookup + U16(lookup + 6 + 2 * s);
                // Sixteen bytes hold the longer of the two subtable headers, so the header fields
                // below need no further test.
                if (!Inside(gpos, t, 16))
                    continue;
                const long coverage = Coverage(t + U16(t + 2), left);
                // A subtable that does not cover the left glyph passes the search on. The first
                // one that does cover it settles the result, even when that is 0.
                if (coverage < 0)
                    continue;
                // Other value formats change the size of the records, so the fixed steps used
                // below would misread them.
                if (U16(t + 4) != 4 || U16(t + 6) != 0)
                    return 0;
                const uint32_t format = U16(t);
                if (format == 1) {
                    const size_t sets = U16(t + 8);
                    if (static_cast<size_t>(coverage) >= sets || !Inside(gpos, t + 10, 2 * sets))
                        return 0;
                    // Format 1 has one set for each covered left glyph. Its records, sorted by
                    // right glyph, take 4 bytes: the glyph and the advance.
                    const size_t set = t + U16(t + 10 + 2 * static_cast<size_t>(coverage));
                    const size_t count = U16(set);
                    if (!Inside(gpos, set + 2, 4 * count))
                        return 0;
                    size_t lo = 0, hi = count;
                    while (lo < hi) {
                        const size_t mid = (lo + hi) / 2;
                        const uint32_t second = U16(set + 2 + 4 * mid);
                        if (right < second)
                            hi = mid;
                        else if (right > second)
                            lo = mid + 1;
                        else
                            return S16(set + 4 + 4 * mid);
                    }
                    return 0;
                }
                if (format == 2) {
                    // Format 2 groups glyphs into classes and keeps one advance for each pair of
                    // classes.
                    const long c1 = GlyphClass(t + U16(t + 8), left);
                    const long c2 = GlyphClass(t + U16(t + 10), right);
                    const size_t classes1 = U16(t + 12), classes2 = U16(t + 14);
                    if (c1 < 0 || c2 < 0 || static_cast<size_t>(c1) >= classes1 ||
                        static_cast<size_t>(c2) >= classes2)
                        return 0;
                    // The matrix is stored row by row, a row for each left class. With classes2 =
                    // 5, classes 2 and 3 lead to value 13, 26 bytes past t + 16.
                    const size_t at =
                        t + 16 + 2 * (static_cast<size_t>(c1) * classes2 + static_cast<size_t>(c2));
                    return Inside(gpos, at, 2) ? S16(at) : 0;
                }
                return 0;
            }
        }
        return 0;
    }

    const std::vector<unsigned char>& b;
    Table cmap, head, hhea, hmtx, maxp, loca, glyf, kern, gpos;
    // Set by Read; until then it is 0 and GlyphIndex returns the missing glyph.
    size_t numGlyphs = 0;
    uint32_t locFormat = 0;
    // Both are offsets from the start of the file. cmapEnd matters to format 4 alone.
    size_t cmapSub = 0, cmapEnd = 0;
    uint32_t cmapFormat = 0;
    std::unordered_map<int, bool> outlineOk;
};

} // namespace Engine
