// Pure tables of the terminal backend: how a PC screen byte looks on a
// terminal, how PC colours become ANSI colours, and how the terminal's keys
// become BIOS keystrokes. No ncurses here, so the tests can check all of it.
#pragma once

#include <cstdint>
#include <span>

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

// ---------------------------------------------------------------------------
// Colours.

// The ANSI colour index (0-15) of a PC colour (0-15; higher bits ignored).
// PC: black blue green cyan red magenta brown grey; ANSI: black red green
// yellow blue magenta cyan white; 8-15 are the bright versions of both.
int pcToAnsiColor(int pcColor);

// ---------------------------------------------------------------------------
// Keys.

// The key codes that ncurses fixes, as it numbers them (the backend checks
// them against its header at compile time).
namespace curses {
constexpr int keyDown = 0402;
constexpr int keyUp = 0403;
constexpr int keyLeft = 0404;
constexpr int keyRight = 0405;
constexpr int keyHome = 0406;
constexpr int keyBackspace = 0407;
constexpr int keyF0 = 0410;  // F(n) is keyF0 + n
constexpr int keyDelete = 0512;
constexpr int keyInsert = 0513;
constexpr int keyNextPage = 0522;
constexpr int keyPreviousPage = 0523;
constexpr int keyEnter = 0527;
constexpr int keyA1 = 0534;  // keypad: upper left (Home)
constexpr int keyA3 = 0535;  // upper right (PgUp)
constexpr int keyB2 = 0536;  // centre
constexpr int keyC1 = 0537;  // lower left (End)
constexpr int keyC3 = 0540;  // lower right (PgDn)
constexpr int keyBackTab = 0541;
constexpr int keyEnd = 0550;
constexpr int keyFind = 0552;    // some terminals' Home
constexpr int keySelect = 0601;  // some terminals' End
constexpr int keyMax = 0777;     // codes from here on are the terminal description's own
}  // namespace curses

// BIOS keystrokes (AX: scan code high, character low) of the extended keys.
namespace bios {
constexpr uint16_t f1 = 0x3B00;  // F1-F10: 0x3B00-0x4400
constexpr uint16_t f10 = 0x4400;
constexpr uint16_t f11 = 0x8500;
constexpr uint16_t f12 = 0x8600;
constexpr uint16_t home = 0x4700;
constexpr uint16_t up = 0x4800;
constexpr uint16_t pageUp = 0x4900;
constexpr uint16_t left = 0x4B00;
constexpr uint16_t centre = 0x4C00;
constexpr uint16_t right = 0x4D00;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t down = 0x5000;
constexpr uint16_t pageDown = 0x5100;
constexpr uint16_t insert = 0x5200;
constexpr uint16_t del = 0x5300;
constexpr uint16_t shiftTab = 0x0F00;
constexpr uint16_t ctrlLeft = 0x7300;
constexpr uint16_t ctrlRight = 0x7400;
constexpr uint16_t ctrlEnd = 0x7500;
constexpr uint16_t ctrlPageDown = 0x7600;
constexpr uint16_t ctrlHome = 0x7700;
constexpr uint16_t ctrlPageUp = 0x8400;
constexpr uint16_t ctrlSpace = 0x0300;  // Ctrl-@: character 0
}  // namespace bios

// A key code (curses::keyMax or above) that the backend found at start-up for
// a modified key (Ctrl-Left, Alt-PgDn, ...) and the keystroke it stands for.
struct ResolvedKey {
    int code;
    uint16_t keystroke;
};

// What decodeKey answers besides a keystroke.
constexpr int noKey = -1;       // the input gives no keystroke
constexpr int repaintKey = -2;  // Ctrl-L: the backend repaints, nothing is delivered

// The BIOS keystroke (0-0xFFFF) for one input from ncurses: a key code when
// functionKey is set, else a character (a Unicode code point; non-ASCII ones
// become their code page 437 byte when it is 128 or above). With alt set the
// input came right after ESC: the answer is the Alt alternative (Alt+1..9, 0
// for F1..F10; Alt-n, Alt-PgDn for Ctrl-PgDn; Alt-p, Alt-PgUp for Ctrl-PgUp)
// or noKey when the key has none, and the caller then delivers ESC and the
// key on its own.
int decodeKey(bool functionKey, uint32_t code, bool alt, std::span<const ResolvedKey> resolved);

}  // namespace platform::termmap
