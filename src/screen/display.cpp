/*
 * Finds out what display is present and draws on it cell by cell. detectDisplay sets the class,
 * mode, size and segment that the other functions work from. Text and attribute writes then follow
 * displayClass: for Cga the cursor is placed and the BIOS called for each cell, otherwise the
 * value is stored in video memory through cell. Scrolling, filling and cursor calls use the BIOS
 * for every class. Rows and columns are 1-based for callers and become 0-based where an offset or
 * a register is formed.
 */
#include "screen/display.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "platform/video_bios.h"
#include "screen/celltext.h"

int16_t displayClass = Other;
int16_t videoMode = 3;
int16_t screenColumns = 80;
int16_t screenRows = 25;
uint16_t videoSegment = videobios::colorSegment;
int16_t savedForeground = 7;
int16_t savedBackground = 0;

namespace {

namespace bios = videobios;

// The cell at (row, column), or null when video memory does not reach it
// (it always does once the size is known; this guards the moment a terminal
// has shrunk and the program has not yet been told).
uint16_t* cell(int row, int column) {
    // Row and column must be at least 1. With 80 columns, row 2, column 1 gives 1 * 80 + 0 = 80,
    // the first cell of the second row.
    size_t at = static_cast<size_t>(row - 1) * screenColumns + (column - 1);
    if (at >= platform::videoMemoryCells()) return nullptr;
    return platform::videoMemory(videoSegment) + at;
}

// A call of function with AL = subfunction and the other registers zero.
platform::VideoRegs call(uint8_t function, uint8_t subfunction = 0) {
    platform::VideoRegs r;
    r.ax = bios::pack(function, subfunction);
    return r;
}

// Writes at the cursor and takes no position, so callers place the cursor first. The subfunction
// argument of call carries the character here, as both travel in AL.
void biosWrite(uint8_t character, uint8_t attribute, uint16_t count) {
    platform::VideoRegs r = call(bios::writeCell, character);
    r.bx = attribute;
    r.cx = count;
    platform::videoBios(r);
}

// Reads under the cursor as well. The BIOS returns the attribute in the high byte, which is
// dropped here; detectDisplay makes the same call to get at it.
uint8_t readCharacter() {
    platform::VideoRegs r = call(bios::readCell);
    platform::videoBios(r);
    return bios::low(r.ax);
}

// The class that the display combination code gives; false when the
// adapter does not know the call.
bool classFromCombination(int16_t& found) {
    platform::VideoRegs r = call(bios::displayCombination, bios::readCombination);
    platform::videoBios(r);
    if (bios::low(r.ax) != bios::displayCombination) return false;
    switch (bios::low(r.bx)) {
        case bios::displayCga:
            found = Cga;
            break;
        case bios::displayEgaColor:
            found = Ega;
            break;
        case bios::displayVgaColor:
            found = Vga;
            break;
        case bios::displayMcgaMono:
            found = Mcga;
            break;
        // A code without a case leaves found as the caller set it, yet the result is still true:
        // the adapter did answer, so detectDisplay does not go on to the EGA question.
        default:
            break;
    }
    return true;
}

// An adapter that answers the EGA information call with a colour monitor.
bool egaWithColorMonitor() {
    platform::VideoRegs r = call(bios::alternateSelect);
    r.bx = bios::pack(bios::egaMonitorMarker, bios::egaInformation);
    r.cx = bios::egaSwitchesMarker;
    platform::videoBios(r);
    // The answer is judged from the registers alone: the switches in CL and the memory size in BL
    // must be in range, and BH must name the colour monitor.
    return bios::low(r.cx) < bios::egaSwitchLimit && bios::low(r.bx) <= bios::egaLargestMemory &&
           bios::high(r.bx) == bios::egaColorMonitor;
}

// The rows the character generator reports.
int16_t characterRows() {
    platform::VideoRegs r = call(bios::characterGenerator, bios::fontInformation);
    platform::videoBios(r);
    // The BIOS gives the number of the last row counted from 0, so 24 in DL means 25 rows.
    return static_cast<int16_t>(bios::low(r.dx) + 1);
}

// The video state: the mode in the low byte, the columns in the high byte.
uint16_t videoState() {
    platform::VideoRegs r = call(bios::readVideoState);
    platform::videoBios(r);
    return r.ax;
}

uint16_t cursorShape() {
    platform::VideoRegs r = call(bios::readCursor);
    platform::videoBios(r);
    return r.cx;
}

uint16_t segmentForMode(int mode) {
    // Tested on its own first, since the range test below would otherwise decide for this mode
    // too.
    if (mode == bios::monochromeTextMode) return bios::monochromeSegment;
    if (mode < bios::firstGraphicsOnlyMode) return bios::colorSegment;
    return bios::graphicsSegment;
}

}  // namespace

void detectDisplay() {
    // Set before the call because classFromCombination does not touch it for a code it has no case
    // for.
    displayClass = Other;
    if (!classFromCombination(displayClass) && egaWithColorMonitor()) displayClass = Ega;
    uint16_t state = videoState();
    videoMode = bios::low(state);
    screenColumns = bios::high(state);
    // A display still unknown but in the colour text mode is treated as Cga, which selects the
    // BIOS path and 25 rows. In another mode it stays Other and is written through video memory.
    // The mode must therefore be read before this test.
    if (displayClass == Other && videoMode == bios::colorTextMode) displayClass = Cga;
    if (displayClass == Other || displayClass == Cga)
        screenRows = 25;
    else
        screenRows = characterRows();
    videoSegment = segmentForMode(videoMode);
    // The attribute under the cursor: foreground low, background high.
    platform::VideoRegs r = call(bios::readCell);
    platform::videoBios(r);
    uint8_t attribute = bios::high(r.ax);
    // The reverse of attributeOf: 1Eh gives foreground 14 and background 1.
    savedForeground = static_cast<int16_t>(attribute & 0x0F);
    savedBackground = static_cast<int16_t>(attribute >> 4);
}

void writeString(int row, int column, int foreground, int background, const char* text) {
    if (row > screenRows || row < 1 || column < 1) return;
    uint8_t attribute = attributeOf(foreground, background);
    if (displayClass == Cga) {
        for (; *text && column <= screenColumns; ++text, ++column) {
            // The BIOS write does not advance the cursor, so it is placed anew for each character.
            setCursor(row, column);
            biosWrite(static_cast<uint8_t>(*text), attribute, 1);
        }
        return;
    }
    uint16_t* at = cell(row, column);
    if (!at) return;
    // The last cell video memory has: the write stops there too.
    uint16_t* last = platform::videoMemory(videoSegment) + platform::videoMemoryCells() - 1;
    for (; *text && column <= screenColumns && at <= last; ++text, ++column)
        *at++ = static_cast<uint16_t>((attribute << 8) | static_cast<uint8_t>(*text));
}

namespace {

// One cell of writeUtf8, by the path writeString takes, and what it shows.
void putCell(int row, int column, uint8_t attribute, uint8_t byte, platform::CellPart part,
             const char32_t* chars = nullptr, int count = 0) {
    // The attribute goes in the high byte and the character in the low one: attribute 1Fh with 'A'
    // (41h) gives 1F41h.
    auto value = static_cast<uint16_t>((attribute << 8) | byte);
    if (displayClass == Cga) {
        setCursor(row, column);
        biosWrite(byte, attribute, 1);
    } else {
        uint16_t* at = cell(row, column);
        if (!at) return;
        *at = value;
    }
    // The text is attached after the cell has its value, and that same value is passed along on
    // both paths. A direct write that video memory does not reach has returned by now and attaches
    // nothing.
    size_t at = static_cast<size_t>(row - 1) * screenColumns + (column - 1);
    platform::setCellText(at, value, part, chars, count);
}

}  // namespace

void writeUtf8(int row, int column, int foreground, int background, const char* text, int cells) {
    if (row > screenRows || row < 1 || column < 1) return;
    using platform::CellPart;
    uint8_t attribute = attributeOf(foreground, background);
    // On 80 columns a field of 10 cells from column 75 ends at min(80, 84) = 80.
    int last = std::min<int>(screenColumns, column + cells - 1);
    size_t length = std::strlen(text);
    size_t at = 0;
    while (column <= last) {
        // Once the text is used up, the same loop blanks the rest of the field, which wipes what
        // stood there before.
        if (at >= length) {
            putCell(row, column++, attribute, ' ', CellPart::None);
            continue;
        }
        TextCell t = nextTextCell(text + at, length - at);
        at += t.length;
        // A mark without a character takes no cell: the column stays, but `at` has already moved
        // on, so the loop still ends.
        if (t.cells == 0) continue;
        // One cell cannot hold a wide character. The text is treated as finished, and the next
        // round puts a blank in this cell.
        if (t.cells == 2 && column == last) {
            at = length;  // the field ends inside it
            continue;
        }
        if (t.count == 0) {
            putCell(row, column++, attribute, t.byte, CellPart::None);
        } else if (t.cells == 1) {
            // A letter with marks keeps its ASCII byte in the cell, so 'e' with an accent is
            // stored as 'e'; other characters are stored as '?'.
            uint8_t standIn = t.chars[0] < 0x80 ? static_cast<uint8_t>(t.chars[0]) : '?';
            putCell(row, column++, attribute, standIn, CellPart::Narrow, t.chars, t.count);
        } else {
            putCell(row, column++, attribute, '?', CellPart::Wide, t.chars, t.count);
            putCell(row, column++, attribute, 0, CellPart::RightHalf);
        }
    }
}

void setAttributes(int row, int column, int count, int foreground, int background) {
    if (row > screenRows || row < 1 || column < 1) return;
    uint8_t attribute = attributeOf(foreground, background);
    for (int n = 0; n < count && column <= screenColumns; ++n, ++column) {
        if (displayClass == Cga) {
            setCursor(row, column);
            // The character is read before the write starts, and both use the cursor just placed,
            // so it returns to its own cell in the new colours.
            biosWrite(readCharacter(), attribute, 1);
        } else {
            uint16_t* at = cell(row, column);
            if (!at) return;
            *at = static_cast<uint16_t>((attribute << 8) | (*at & 0xFF));
        }
    }
}

uint8_t cellCharacter(int row, int column) {
    if (row > screenRows || column > screenColumns || row < 1 || column < 1) return 0;
    const uint16_t* at = cell(row, column);
    return at ? static_cast<uint8_t>(*at & 0xFF) : 0;
}

void scrollRect(int top, int left, int bottom, int right, int foreground, int background, int lines,
                bool up) {
    int height = bottom - top + 1;
    // Zero tells the BIOS to blank the whole rectangle. A height of 5 with 7 lines becomes 0, and
    // a caller that passes 0 itself also gets a blank rectangle, not an unchanged one.
    if (lines < 0 || lines >= height) lines = 0;
    platform::VideoRegs r =
        call(up ? bios::scrollUp : bios::scrollDown, static_cast<uint8_t>(lines));
    // BH is the attribute given to the blanked rows. CX and DX below hold the top left and bottom
    // right corners, row in the high byte and column in the low one.
    r.bx = bios::pack(attributeOf(foreground, background), 0);
    r.cx = bios::pack(static_cast<uint8_t>(top - 1), static_cast<uint8_t>(left - 1));
    r.dx = bios::pack(static_cast<uint8_t>(bottom - 1), static_cast<uint8_t>(right - 1));
    platform::videoBios(r);
}

void clearScreen(int foreground, int background) {
    scrollRect(1, 1, screenRows, screenColumns, foreground, background, 0, true);
}

// Uses the BIOS for every class and clips nothing, so the caller keeps the position and the count
// within the screen.
void fillCells(int row, int column, int foreground, int background, int count, char character) {
    setCursor(row, column);
    biosWrite(static_cast<uint8_t>(character), attributeOf(foreground, background),
              static_cast<uint16_t>(count));
}

void setCursor(int row, int column) {
    platform::VideoRegs r = call(bios::setCursorPosition);
    r.dx = bios::pack(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
    platform::videoBios(r);
}

void showCursor(bool on) {
    // The current shape is read first and only the cursorHidden part changed, so a cursor that is
    // shown again has the form it had before.
    uint16_t shape = cursorShape();
    platform::VideoRegs r = call(bios::setCursorShape);
    r.cx = on ? static_cast<uint16_t>(shape & ~bios::cursorHidden)
              : static_cast<uint16_t>(shape | bios::cursorHidden);
    platform::videoBios(r);
}

// Class, mode and video segment stay as they were; only the size is read again.
void readScreenSize() {
    screenColumns = bios::high(videoState());
    screenRows = characterRows();
}

int isCursorVisible() {
    return (cursorShape() & bios::cursorHidden) == 0 ? 1 : 0;
}
