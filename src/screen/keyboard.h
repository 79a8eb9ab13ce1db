// Keyboard input: 16-bit key codes (a character's code, or scan code * 256
// for keys without a character; the table is platform/keys.h), and the
// command-key wait that shows a pending status message.
#pragma once

#include <cstdint>

#include "platform/keys.h"

// Set when the terminal changed size (the windows are already fitted to it);
// the screen in use redraws itself in full and clears it.
extern bool screenResized;

// The next keystroke; waits. A key with a character gives the character alone.
// keys::Resize comes after the screen size and the windows were fitted again.
// A wheel step comes as three Up or Down keys, a click as keys::MouseClick
// (clickedRow tells where).
Key readKey();
// readKey for the questions on the message line: the mouse is ignored.
Key readTypedKey();
// The screen row (1-based) of the last keys::MouseClick that readKey gave.
int clickedRow();
// 1 when a keystroke is waiting; it stays waiting.
int keyWaiting();
// Removes every waiting keystroke; 1 when `watched` was among them.
int drainKeys(Key watched);
// readKey while the message of a non-zero statusCode is shown on the message
// line; afterwards the line is blank and statusCode is 0. A resize is no
// key press: the message stays pending for the screen to show again.
Key readCommandKey();
