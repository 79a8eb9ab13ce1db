// The headless backend: the same video memory and BIOS as the terminal, keys
// from a queue, no terminal. Linked into the tests instead of the terminal
// backend. Scenario tests drive the program through it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/video_bios.h"

namespace platform::headless {

// What the scripted video BIOS answers during detection.
struct Adapter {
    bool displayCombination = true;                    // 1A00h answers (AL = 1Ah)
    uint8_t displayCode = videobios::displayVgaColor;  // BL of 1A00h
    bool egaInformation = true;                        // 12h/BL=10h answers
    uint8_t egaMonitor = 0;                            // BH: 0 colour
    uint8_t egaMemory = 3;                             // BL
    uint8_t egaSwitches = 9;                           // CL
    uint8_t mode = videobios::colorTextMode;           // 0Fh: AL
    uint8_t columns = 80;                              // 0Fh: AH, and the cells per row
    uint8_t rows = 25;                                 // 1130h: DL + 1, and the rows of cells
    uint8_t startAttribute = 0x07;                     // attribute under the cursor at start
};

// Raised by exitProcess in the headless backend, so that a scenario ends by
// unwinding to the test.
struct ProgramExit {
    int code;
};
// Raised by readKeystroke when the key queue is empty.
struct KeysExhausted {};

// Starts afresh: blank cells (spaces in startAttribute), cursor at (1, 1)
// with a visible shape 0607h, empty key queue, no exit report.
void reset(const Adapter& adapter = Adapter());
// Queues keystrokes as BIOS AX values (scan << 8 | character). A plain
// character code below 256 is queued as it is.
void pushKeys(std::initializer_list<uint16_t> keys);
// Queues keys::Resize; when the program takes it, video memory has become
// rows x columns, as the terminal backend does.
void pushResize(int rows, int columns);
// Queues each byte of the text as a character keystroke.
void pushText(const std::string& text);
size_t keysLeft();
// After the next readKeystroke the terminate handler runs, as on SIGTERM.
void raiseTerminate();

int rows();
int columns();
// Row r (1-based) as its characters, columns 1 to columns().
std::string rowText(int row);
// Row r as a UTF-8 terminal shows it: every cell's byte as its code page
// 437 glyph, or the character set in the cell (the right half of a wide
// character adds nothing), as the terminal backend sends them.
std::string rowUtf8(int row);
// What setTypedUtf8 last set.
bool typedUtf8();
uint8_t attributeAt(int row, int column);
uint8_t characterAt(int row, int column);
int cursorRow();     // 1-based
int cursorColumn();  // 1-based
bool cursorVisible();
// Where the next keyMouseClick happened.
void setMouse(int row, int column);
// Number of video BIOS calls since reset (tells the two output paths apart).
long biosCalls();
// The text given to setExitReport, if any.
std::string exitReport();
// The text and the rescue file's path given to setExitRescue, if any.
std::string exitRescue();
std::string exitRescuePath();

}  // namespace platform::headless
