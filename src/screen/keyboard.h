// Keyboard input: 16-bit key codes (a character's code, or scan code * 256
// for keys without a character), and the command-key wait that shows a
// pending status message.
#pragma once

#include <cstdint>

using Key = uint16_t;

namespace keys {
constexpr Key Backspace = 0x0008;
constexpr Key Enter = 0x000D;
constexpr Key CtrlU = 0x0015;
constexpr Key Esc = 0x001B;
constexpr Key F1 = 0x3B00;
constexpr Key F2 = 0x3C00;
constexpr Key F3 = 0x3D00;
constexpr Key F5 = 0x3F00;
constexpr Key F6 = 0x4000;
constexpr Key F7 = 0x4100;
constexpr Key F8 = 0x4200;
constexpr Key F9 = 0x4300;
constexpr Key F10 = 0x4400;
constexpr Key Home = 0x4700;
constexpr Key Up = 0x4800;
constexpr Key PgUp = 0x4900;
constexpr Key Left = 0x4B00;
constexpr Key Right = 0x4D00;
constexpr Key End = 0x4F00;
constexpr Key Down = 0x5000;
constexpr Key PgDn = 0x5100;
constexpr Key Ins = 0x5200;
constexpr Key CtrlLeft = 0x7300;
constexpr Key CtrlRight = 0x7400;
constexpr Key CtrlPgDn = 0x7600;
constexpr Key CtrlPgUp = 0x8400;
// Our own, from the platform: the terminal changed size; a mouse click.
constexpr Key Resize = 0xFE00;
constexpr Key MouseClick = 0xFD00;
}  // namespace keys

// Set when the terminal changed size (the windows are already fitted to it);
// the screen in use redraws itself in full and clears it.
extern bool screenResized;

// The next keystroke; waits. A key with a character gives the character alone.
// keys::Resize comes after the screen size and the windows were fitted again.
Key readKey();
// 1 when a keystroke is waiting; it stays waiting.
int keyWaiting();
// Removes every waiting keystroke; 1 when `watched` was among them.
int drainKeys(Key watched);
// readKey while the message of a non-zero statusCode is shown on the message
// line; afterwards the line is blank and statusCode is 0.
Key readCommandKey();
