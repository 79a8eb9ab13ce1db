/*
 * Edits a private copy of the colour pairs in a key loop; colorConfig changes only when the user
 * accepts the result. Each turn paints the markers and sample bars from the copy, waits for one
 * key, then alters the copy or moves the choice. Every way out goes through applyColors, which
 * blanks the windows.
 */
#include "ui/colorscreen.h"

#include <cstring>

#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"

// Indexes the working pairs unchecked, so the Up and Down cases must keep it within 0 to 6.
int16_t colorElementIndex = 0;

// Drawn from column 7 with tabs every 4 columns: the frame spans columns
// 7-39, element i's label is on row 7 + i from column 13 and the
// instructions start at column 43.
const TextBlock colorLabelBox =
    "\xda"
    "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
    "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
    "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
    "\xc4"
    "\xbf\0"
    "\xb3\t  Top status line\t\t\t\xb3\0"
    "\xb3\t  File list headings\t\t\xb3\tPress \x18 \x19 to move cursor\0"
    "\xb3\t  File list highlight\t\t\xb3\0"
    "\xb3\t  File list text\t\t\t\xb3\tPress \x1b \x1a to modify foreground\0"
    "\xb3\t  Help text \t\t\t\t\xb3\0"
    "\xb3\t  Function key legend\t\t\xb3\tPress CTRL \x1b \x1a to modify background\0"
    "\xb3\t  Messages and prompts\t\t\xb3\0"
    "\xc0"
    "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
    "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
    "\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4"
    "\xc4"
    "\xd9\0"
    "\x01";

namespace {

constexpr int white = 15;
constexpr int black = 0;
constexpr int boxRow = 6;
constexpr int boxColumn = 7;
constexpr int firstElementRow = boxRow + 1;
constexpr int leftMarkerColumn = 11;
constexpr int rightMarkerColumn = 35;
constexpr int sampleColumn = 12;
// Columns 12 to 34, which just fills the space between the markers at 11 and 35.
constexpr int sampleWidth = 23;
constexpr uint8_t lightestColor = 15;

// Foreground and background of each element, in ColorConfig order.
using ColorPairs = uint8_t[screenElementCount][2];

// Draws the fixed parts. It clears the screen first, so showSamples has to run after it.
void drawColorScreen() {
    clearScreen(white, black);
    writeString(1, 28, white, black, "Color Modification Screen");
    writeString(screenRows - 1, 21, white, black, "F1-Finish   F2-Save to disk   ESC-Cancel");
    writeTextBlock(boxRow, boxColumn, white, black, colorLabelBox);
}

// The markers at the chosen element and every label as a sample bar.
void showSamples(const ColorPairs& working) {
    for (int i = 0; i < screenElementCount; ++i) {
        bool chosen = i == colorElementIndex;
        int row = firstElementRow + i;
        // Unchosen rows get a blank, which erases the marker left by the previous choice.
        writeString(row, leftMarkerColumn, white, black, chosen ? "\x10" : " ");
        writeString(row, rightMarkerColumn, white, black, chosen ? "\x11" : " ");
        setAttributes(row, sampleColumn, sampleWidth, working[i][0], working[i][1]);
    }
}

void keep(const ColorPairs& working) {
    // Copies the 14 colour bytes only; the signature before them stays as it was.
    std::memcpy(colorConfig.colors, working, sizeof colorConfig.colors);
}

}  // namespace

void runColorScreen() {
    ColorPairs working;
    std::memcpy(working, colorConfig.colors, sizeof working);
    drawColorScreen();
    for (;;) {
        showSamples(working);
        // Bound anew each turn, so the references follow a choice moved by the last key.
        uint8_t& foreground = working[colorElementIndex][0];
        uint8_t& background = working[colorElementIndex][1];
        switch (readKey()) {
            case keys::Esc:
                applyColors();
                return;
            case keys::F1:
                keep(working);
                applyColors();
                return;
            case keys::F2:
                // Must come before the save, which writes colorConfig and not the working copy.
                keep(working);
                applyColors();
                saveColorConfig();
                return;
            case keys::Up:
                if (colorElementIndex > 0) --colorElementIndex;
                break;
            case keys::Down:
                if (colorElementIndex < screenElementCount - 1) ++colorElementIndex;
                break;
            case keys::Left:
                // At 0 the unsigned byte would wrap to 255.
                if (foreground > 0) --foreground;
                break;
            case keys::Right:
                // A byte above 15 from the file stays put here, while Left still lowers it: 20
                // becomes 19.
                if (foreground < lightestColor) ++foreground;
                break;
            case keys::CtrlLeft:
                if (background > 0) --background;
                break;
            case keys::CtrlRight:
                if (background < lightestColor) ++background;
                break;
            case keys::Resize:
                // This blanks the screen, so the frame is drawn again; the edits live in working
                // and survive.
                fitToTerminal();
                drawColorScreen();
                break;
            default:
                break;
        }
    }
}
