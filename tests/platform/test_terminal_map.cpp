#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/common/terminal_map.h"

namespace map = platform::termmap;

namespace {

// --- Code page 437 ----------------------------------------------------------

TEST(Cp437, GlyphsOfChosenBytes) {
    struct Case {
        uint8_t byte;
        char32_t codePoint;
    };
    // The bytes below 0x20 and 0x7F have pictures on a PC screen, so they map to symbols and not
    // to the control codes of the same number; byte 0 shows as a blank.
    const Case cases[] = {
        {0x00, U' '},      {0x01, U'\u263A'}, {0x0A, U'\u25D9'}, {0x0D, U'\u266A'},
        {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'},
        {0x1F, U'\u25BC'}, {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
        {0xC9, U'\u2554'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
        {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::cp437ToUnicode(c.byte), c.codePoint) << "byte " << int(c.byte);
}

TEST(Cp437, NoByteGivesAControlCode) {
    for (int b = 0; b < 256; ++b) {
        char32_t cp = map::cp437ToUnicode(static_cast<uint8_t>(b));
        // Covers C0, DEL and C1, which a terminal might obey instead of showing. The upper bound
        // leaves out 0xA0, because byte 0xFF maps to U+00A0.
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
    }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    // Starts at 1 because bytes 0x00 and 0x20 both show as a space, and a space can map back to
    // only one of them. The other 255 bytes need glyphs that all differ, or one of them would come
    // back as another byte.
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(map::unicodeToCp437(map::cp437ToUnicode(static_cast<uint8_t>(b))), b)
            << "byte " << b;
    // Settles the shared glyph: a space goes to 0x20, not to 0.
    EXPECT_EQ(map::unicodeToCp437(U' '), 0x20);
}

TEST(Cp437, CharactersWithoutAByte) {
    // The way back is not by number: U+001B has no byte, although byte 0x1B exists, since that
    // byte stands for the left arrow U+2190. The result is wider than a byte so that -1 cannot be
    // taken for 0xFF.
    for (char32_t cp : {U'\u0000', U'\u001B', U'\u007F', U'\u0080', U'\u00A9', U'\u20AC', U'\u4E2D',
                        U'\U0001F600'})
        EXPECT_EQ(map::unicodeToCp437(cp), -1) << "U+" << std::hex << uint32_t(cp);
}

TEST(Cp437, AsciiFallbackIsPrintableAndKeepsAscii) {
    for (int b = 0; b < 256; ++b) {
        char c = map::asciiFallback(static_cast<uint8_t>(b));
        EXPECT_TRUE(c >= 32 && c <= 126) << "byte " << b;
        if (b >= 32 && b <= 126) {
            EXPECT_EQ(c, b);
        }
    }
    struct Case {
        uint8_t byte;
        char ascii;
    };
    // Shapes are kept roughly: single and double lines share - and |, corners and crossings become
    // +, shades and blocks #, and accented letters lose their accent. What has no likeness, such
    // as 0xA8, becomes a question mark.
    const Case cases[] = {
        {0x00, ' '}, {0x18, '^'}, {0x19, 'v'}, {0x1A, '>'}, {0x1B, '<'}, {0xB3, '|'},
        {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xDA, '+'}, {0xCE, '+'}, {0xB0, '#'},
        {0xDB, '#'}, {0x82, 'e'}, {0x8E, 'A'}, {0xA4, 'n'}, {0xA8, '?'}, {0xFF, ' '},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::asciiFallback(c.byte), c.ascii) << "byte " << int(c.byte);
}

// --- Colours ----------------------------------------------------------------

TEST(Colors, PcOrderBecomesAnsiOrder) {
    // PC: black blue green cyan red magenta brown grey, then the bright ones.
    const std::array<int, 16> ansi = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    // The two orders differ by swapping bit 0 with bit 2, blue with red, while green and the
    // bright bit stay: 11 (1011) becomes 14 (1110). Swapping twice gives the first number back, so
    // the same table serves both ways.
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(map::pcToAnsiColor(pc), ansi[pc]) << "colour " << pc;
}

// --- Colour paths ------------------------------------------------------------

// The attributes of a screen with this many distinct combinations of
// foreground and background: attributes 1 to n (only 0 and 8 share one).
std::array<bool, 256> screenWith(int combinations) {
    std::array<bool, 256> used{};
    // Starting at 1 leaves out attribute 0, which would repeat the combination of 8, so the count
    // is exact. At most 255 may be asked for, as used[256] lies outside the array.
    for (int a = 1; a <= combinations; ++a) used[a] = true;
    return used;
}

TEST(Colours, PathForTheCombinationsOnScreen) {
    struct Case {
        const char* name;
        int colours, pairs, combinations;
        map::ColorPath path;
    };
    // One pair of the terminal's count is not available for a combination: 8 pairs carry 7
    // combinations but not 8, and 255 on screen need 256 pairs. Too few pairs lead to Eight even
    // with 16 colours, and a single pair leaves none to use, so the path is Mono.
    const Case cases[] = {
        {"256 colours", 256, 65536, 12, map::ColorPath::Full},
        {"16 colours, 256 pairs", 16, 256, 12, map::ColorPath::Full},
        {"16 colours, all 255 pairs used", 16, 256, 255, map::ColorPath::Full},
        {"16 colours, 255 pairs, 255 on screen", 16, 255, 255, map::ColorPath::Eight},
        {"16 colours, 8 pairs, 7 on screen", 16, 8, 7, map::ColorPath::Full},
        {"16 colours, 8 pairs, 8 on screen", 16, 8, 8, map::ColorPath::Eight},
        {"8 colours", 8, 64, 12, map::ColorPath::Eight},
        {"no colours", 0, 0, 12, map::ColorPath::Mono},
        {"colours without pairs", 8, 1, 1, map::ColorPath::Mono},
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::chooseColorPath(c.colours, c.pairs, screenWith(c.combinations)), c.path)
            << c.name;
}

TEST(Colours, CellColorsOnEachPath) {
    struct Case {
        uint8_t attribute;
        map::ColorPath path;
        map::CellColors colours;
    };
    // The low four bits are the foreground and the high four the background, both put in ANSI
    // order. 0xCE has foreground 14, which becomes 11, and background 12, which becomes 9. With
    // eight colours these drop to 3 and 1; bold makes up for the lost brightness of the foreground
    // only. Black on black gets another foreground on both paths, so that the text can be seen.
    const Case cases[] = {
        {0x1F, map::ColorPath::Full, {15, 4, false}},  // bright white on blue
        {0x1F, map::ColorPath::Eight, {7, 4, true}},   // grey and bold
        {0x30, map::ColorPath::Full, {0, 6, false}},   // black on cyan
        {0x00, map::ColorPath::Full, {8, 0, false}},   // black on black: dark grey
        {0x00, map::ColorPath::Eight, {7, 0, false}},
        {0xCE, map::ColorPath::Eight, {3, 1, true}},  // yellow on bright red: red background
    };
    for (const Case& c : cases) {
        map::CellColors got = map::cellColors(c.attribute, c.path);
        EXPECT_EQ(got.foreground, c.colours.foreground) << int(c.attribute);
        EXPECT_EQ(got.background, c.colours.background) << int(c.attribute);
        EXPECT_EQ(got.bold, c.colours.bold) << int(c.attribute);
    }
}

}  // namespace

namespace {

// --- Characters set in cells ------------------------------------------------

// What the terminal is sent for a cell that shows a character: nothing from
// a catalogue can drive the terminal or hide text.
TEST(CellGlyphs, WhatACellSends) {
    // The first character is the base and the rest are its marks. A base that fails is replaced as
    // a whole, by U+FFFD or, without Unicode, by a question mark, and then takes one cell even if
    // two were asked for. Marks are judged one by one: in e, U+200E, U+0301 the middle one goes
    // and the accent stays. C0 controls and DEL take the glyph of their code page 437 byte, so ESC
    // shows as a left arrow or as <.
    const struct {
        const char* name;
        std::u32string chars;
        // Has to agree with the character's real width, or the cells after it would shift: U+4E2D
        // given one cell and a given two are both replaced.
        bool wide;
        bool unicode;
        std::u32string sent;
        int cells;
    } cases[] = {
        {"two-byte letter", U"\u00E9", false, true, U"\u00E9", 1},
        {"three-byte letter", U"\u20AC", false, true, U"\u20AC", 1},
        {"wide character", U"\u4E2D", true, true, U"\u4E2D", 2},
        {"wide character given one cell", U"\u4E2D", false, true, U"\uFFFD", 1},
        {"narrow character given two cells", U"a", true, true, U"\uFFFD", 1},
        {"base and two marks", U"e\u0301\u0308", false, true, U"e\u0301\u0308", 1},
        {"a mark that is no mark is left out", U"e\u0301x", false, true, U"e\u0301", 1},
        {"a control among the marks is left out", U"e\u200E\u0301", false, true, U"e\u0301", 1},
        {"C0 control keeps its glyph", U"\u001B", false, true, U"\u2190", 1},
        {"DEL keeps its glyph", U"\u007F", false, true, U"\u2302", 1},
        {"C1 control", U"\u0085", false, true, U"\uFFFD", 1},
        {"C1 CSI", U"\u009B", false, true, U"\uFFFD", 1},
        {"line separator", U"\u2028", false, true, U"\uFFFD", 1},
        {"paragraph separator", U"\u2029", false, true, U"\uFFFD", 1},
        {"left-to-right embedding", U"\u202A", false, true, U"\uFFFD", 1},
        {"right-to-left override", U"\u202E", false, true, U"\uFFFD", 1},
        {"left-to-right isolate", U"\u2066", false, true, U"\uFFFD", 1},
        {"pop directional isolate", U"\u2069", false, true, U"\uFFFD", 1},
        {"left-to-right mark", U"\u200E", false, true, U"\uFFFD", 1},
        {"right-to-left mark", U"\u200F", false, true, U"\uFFFD", 1},
        {"Arabic letter mark", U"\u061C", false, true, U"\uFFFD", 1},
        {"not assigned", U"\U000E0080", false, true, U"\uFFFD", 1},
        {"a mark alone", U"\u0301", false, true, U"\uFFFD", 1},
        {"no Unicode: a letter", U"\u00E9", false, false, U"?", 1},
        {"no Unicode: wide", U"\u4E2D", true, false, U"?", 1},
        {"no Unicode: a C1 control", U"\u0085", false, false, U"?", 1},
        {"no Unicode: ASCII with a mark", U"e\u0301", false, false, U"e", 1},
        {"no Unicode: C0 control", U"\u001B", false, false, U"<", 1},
    };
    for (const auto& c : cases) {
        map::CellGlyphs g = map::characterGlyphs(c.chars.data(), static_cast<int>(c.chars.size()),
                                                 c.wide, c.unicode);
        // The text is built from the count, so a mark sent in excess or dropped by mistake shows
        // up as a difference.
        EXPECT_EQ(std::u32string(g.chars, static_cast<size_t>(g.count)), c.sent) << c.name;
        // Cells are counted apart from characters: e with two marks is three characters in one
        // cell, U+4E2D one character in two.
        EXPECT_EQ(g.cells, c.cells) << c.name;
    }
}

}  // namespace
