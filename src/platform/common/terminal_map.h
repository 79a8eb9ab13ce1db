// Pure tables of the terminal backend: how a PC screen byte looks on a
// terminal, how PC colours become ANSI colours, and how the terminal's keys
// are drawn. No ncurses here, so the tests can check all of it.
#pragma once

#include <array>
#include <cstdint>

namespace platform::termmap {

// ---------------------------------------------------------------------------
// Characters.

// The Unicode code point of a code page 437 byte. Bytes 1-31 and 127 are the
// PC's glyphs, byte 0 is a space; no byte gives a control code.
char32_t cp437ToUnicode(uint8_t byte);
// The code page 437 byte showing the code point, or -1 when none does.
// The inverse of cp437ToUnicode for bytes 1-255 (U+0020 gives 0x20).
int unicodeToCp437(char32_t codePoint);
// A printable ASCII character (32-126) standing in for the byte where the
// terminal cannot show Unicode: lines as + - |, arrows as ^ v < >, shades
// and blocks as #, accented letters as their base letter, else '?'.
char asciiFallback(uint8_t byte);

// What the terminal is sent for a cell that shows a character in place of
// its byte (platform::setCellText): the character and its combining marks,
// and the cells that takes (2 for a wide character that is sent as it is;
// the right half is then the terminal's). A control, a bidirectional
// control, a separator or a character that is not printable is the
// placeholder U+FFFD, marks among them are left out, and a C0 control or
// DEL is its code page 437 glyph. Where the terminal cannot show Unicode
// (unicode false) every character past ASCII is '?'.
struct CellGlyphs {
    char32_t chars[3] = {};
    int count = 0;
    int cells = 1;
};
CellGlyphs characterGlyphs(const char32_t* chars, int count, bool wide, bool unicode);

// ---------------------------------------------------------------------------
// Colours.

// The ANSI colour index (0-15) of a PC colour (0-15; higher bits ignored).
// PC: black blue green cyan red magenta brown grey; ANSI: black red green
// yellow blue magenta cyan white; 8-15 are the bright versions of both.
int pcToAnsiColor(int pcColor);

// Which colours a screen is drawn with: 16 colours, 8 colours with bold for
// the bright ones, or none (reverse video for a coloured background).
enum class ColorPath { Full, Eight, Mono };

// The ANSI colours (and bold) an attribute is drawn with on the Full or
// Eight path. Black on black is drawn dark grey (Full) or grey (Eight) on
// black, so that it stays readable.
struct CellColors {
    int foreground;
    int background;
    bool bold;
};
CellColors cellColors(uint8_t attribute, ColorPath path);

// The path for a screen holding the attributes marked in used, on a
// terminal with these colours and colour pairs (pair 0 is the terminal's
// own, so pairs - 1 can be set): Full when the pairs of the attributes fit,
// else Eight when the terminal has 8 colours, else Mono.
ColorPath chooseColorPath(int colours, int pairs, const std::array<bool, 256>& used);

}  // namespace platform::termmap
