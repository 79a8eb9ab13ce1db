#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/common/terminal_map.h"

namespace map = platform::termmap;
namespace key = platform::termmap::curses;
namespace bios = platform::termmap::bios;

namespace {

// --- Code page 437 ----------------------------------------------------------

TEST(Cp437, GlyphsOfChosenBytes) {
    struct Case {
        uint8_t byte;
        char32_t codePoint;
    };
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
        EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "byte " << b;
    }
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(map::unicodeToCp437(map::cp437ToUnicode(static_cast<uint8_t>(b))), b)
            << "byte " << b;
    EXPECT_EQ(map::unicodeToCp437(U' '), 0x20);
}

TEST(Cp437, CharactersWithoutAByte) {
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
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(map::pcToAnsiColor(pc), ansi[pc]) << "colour " << pc;
}

// --- Keys -------------------------------------------------------------------

constexpr int ctrlLeftCode = 0x230;    // as the terminal description numbers them
constexpr int altPageUpCode = 0x6001;  // a code of the backend's own
const map::ResolvedKey resolved[] = {
    {ctrlLeftCode, bios::ctrlLeft},
    {altPageUpCode, bios::ctrlPageUp},
};

struct KeyCase {
    const char* name;
    bool function;
    uint32_t code;
    bool alt;
    int expected;
};

TEST(Keys, DecodeTable) {
    const KeyCase cases[] = {
        {"letter", false, 'a', false, 0x0061},
        {"q", false, 'q', false, 0x0071},
        {"space", false, ' ', false, 0x0020},
        {"tilde", false, '~', false, 0x007E},
        {"CR", false, '\r', false, 0x000D},
        {"LF", false, '\n', false, 0x000D},
        {"KEY_ENTER", true, key::keyEnter, false, 0x000D},
        {"DEL", false, 0x7F, false, 0x0008},
        {"Ctrl-H", false, 0x08, false, 0x0008},
        {"KEY_BACKSPACE", true, key::keyBackspace, false, 0x0008},
        {"Tab", false, '\t', false, 0x0009},
        {"Ctrl-A", false, 0x01, false, 0x0001},
        {"Ctrl-U", false, 0x15, false, 0x0015},
        {"Ctrl-Z", false, 0x1A, false, 0x001A},
        {"Ctrl-L repaints", false, 0x0C, false, map::repaintKey},
        {"ESC", false, 0x1B, false, 0x001B},
        {"F1", true, key::keyF0 + 1, false, 0x3B00},
        {"F5", true, key::keyF0 + 5, false, 0x3F00},
        {"F10", true, key::keyF0 + 10, false, 0x4400},
        {"F11", true, key::keyF0 + 11, false, 0x8500},
        {"F12", true, key::keyF0 + 12, false, 0x8600},
        {"F13 has no keystroke", true, key::keyF0 + 13, false, map::noKey},
        {"Home", true, key::keyHome, false, 0x4700},
        {"keypad Home", true, key::keyA1, false, 0x4700},
        {"Up", true, key::keyUp, false, 0x4800},
        {"PgUp", true, key::keyPreviousPage, false, 0x4900},
        {"Left", true, key::keyLeft, false, 0x4B00},
        {"Right", true, key::keyRight, false, 0x4D00},
        {"End", true, key::keyEnd, false, 0x4F00},
        {"Down", true, key::keyDown, false, 0x5000},
        {"PgDn", true, key::keyNextPage, false, 0x5100},
        {"keypad PgDn", true, key::keyC3, false, 0x5100},
        {"Insert", true, key::keyInsert, false, 0x5200},
        {"Delete", true, key::keyDelete, false, 0x5300},
        {"Shift-Tab", true, key::keyBackTab, false, 0x0F00},
        {"resolved Ctrl-Left", true, ctrlLeftCode, false, 0x7300},
        {"resolved Alt-PgUp", true, altPageUpCode, false, 0x8400},
        {"unresolved extended key", true, 0x231, false, map::noKey},
        {"typed e acute", false, 0xE9, false, 0x82},
        {"typed box line", false, 0x2502, false, 0xB3},
        {"typed smiley is no Ctrl-A", false, 0x263A, false, map::noKey},
        {"typed euro", false, 0x20AC, false, map::noKey},
        {"character code that is a key code's number", false, key::keyF0 + 1, false, map::noKey},
        {"Alt-1", false, '1', true, 0x3B00},
        {"Alt-9", false, '9', true, 0x4300},
        {"Alt-0", false, '0', true, 0x4400},
        {"Alt-n", false, 'n', true, 0x7600},
        {"Alt-p", false, 'p', true, 0x8400},
        {"ESC PgDn", true, key::keyNextPage, true, 0x7600},
        {"ESC PgUp", true, key::keyPreviousPage, true, 0x8400},
        {"Alt-x has none", false, 'x', true, map::noKey},
        {"ESC ESC has none", false, 0x1B, true, map::noKey},
        {"Alt-F1 has none", true, key::keyF0 + 1, true, map::noKey},
    };
    for (const KeyCase& c : cases)
        EXPECT_EQ(map::decodeKey(c.function, c.code, c.alt, resolved), c.expected) << c.name;
}

TEST(Keys, AltAlternativesLeaveThePlainKeysAlone) {
    for (uint32_t c : {uint32_t('1'), uint32_t('0'), uint32_t('n'), uint32_t('p')})
        EXPECT_EQ(map::decodeKey(false, c, false, resolved), static_cast<int>(c));
    EXPECT_EQ(map::decodeKey(true, key::keyNextPage, false, resolved), 0x5100);
}

}  // namespace
