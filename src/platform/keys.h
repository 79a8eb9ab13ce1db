// The 16-bit key codes, the one table of them: a key that produces a
// character gives the character's code (high byte 0); a key without one gives
// its keyboard scan code * 256 (low byte 0). The platform's keyboard hands
// these out and the screens compare with them.
#pragma once

#include <cstdint>

using Key = uint16_t;

namespace keys {
constexpr Key CtrlSpace = 0x0300;  // Ctrl-@: character 0
constexpr Key Backspace = 0x0008;
constexpr Key Enter = 0x000D;
constexpr Key CtrlU = 0x0015;
constexpr Key Esc = 0x001B;
constexpr Key ShiftTab = 0x0F00;
constexpr Key F1 = 0x3B00;
constexpr Key F2 = 0x3C00;
constexpr Key F3 = 0x3D00;
constexpr Key F4 = 0x3E00;
constexpr Key F5 = 0x3F00;
constexpr Key F6 = 0x4000;
constexpr Key F7 = 0x4100;
constexpr Key F8 = 0x4200;
constexpr Key F9 = 0x4300;
constexpr Key F10 = 0x4400;
constexpr Key F11 = 0x8500;
constexpr Key F12 = 0x8600;
constexpr Key Home = 0x4700;
constexpr Key Up = 0x4800;
constexpr Key PgUp = 0x4900;
constexpr Key Left = 0x4B00;
constexpr Key Centre = 0x4C00;  // keypad 5
constexpr Key Right = 0x4D00;
constexpr Key End = 0x4F00;
constexpr Key Down = 0x5000;
constexpr Key PgDn = 0x5100;
constexpr Key Ins = 0x5200;
constexpr Key Del = 0x5300;
constexpr Key CtrlLeft = 0x7300;
constexpr Key CtrlRight = 0x7400;
constexpr Key CtrlEnd = 0x7500;
constexpr Key CtrlPgDn = 0x7600;
constexpr Key CtrlHome = 0x7700;
constexpr Key CtrlPgUp = 0x8400;

// F(n) for n from 1 to 10.
constexpr Key functionKey(int n) {
    return static_cast<Key>(F1 + (n - 1) * 0x100);
}

// Our own, beyond what a PC keyboard gives (character 0, scan codes no PC key
// has): the terminal changed size; a left mouse click; a wheel step.
constexpr Key Resize = 0xFE00;
constexpr Key MouseClick = 0xFD00;
constexpr Key WheelUp = 0xFC00;
constexpr Key WheelDown = 0xFB00;
}  // namespace keys
