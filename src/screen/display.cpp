#include "screen/display.h"

#include "platform/platform.h"

int16_t displayClass = Other;
int16_t videoMode = 3;
int16_t screenColumns = 80;
int16_t screenRows = 25;
uint16_t videoSegment = 0xB800;
int16_t savedForeground = 7;
int16_t savedBackground = 0;

namespace {

uint8_t lowByte(uint16_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}
uint8_t highByte(uint16_t v) {
    return static_cast<uint8_t>(v >> 8);
}

// The cell at (row, column), or null when video memory does not reach it
// (it always does once the size is known; this guards the moment a terminal
// has shrunk and the program has not yet been told).
uint16_t* cell(int row, int column) {
    size_t at = static_cast<size_t>(row - 1) * screenColumns + (column - 1);
    if (at >= platform::videoMemoryCells()) return nullptr;
    return platform::videoMemory(videoSegment) + at;
}

void biosWrite(uint8_t character, uint8_t attribute, uint16_t count) {
    platform::VideoRegs r;
    r.ax = static_cast<uint16_t>(0x0900 | character);
    r.bx = attribute;
    r.cx = count;
    platform::videoBios(r);
}

}  // namespace

void detectDisplay() {
    displayClass = Other;
    platform::VideoRegs r;
    r.ax = 0x1A00;
    r.bx = 0;
    platform::videoBios(r);
    if (lowByte(r.ax) == 0x1A) {
        switch (lowByte(r.bx)) {
            case 0x02:
                displayClass = Cga;
                break;
            case 0x04:
                displayClass = Ega;
                break;
            case 0x08:
                displayClass = Vga;
                break;
            case 0x0B:
                displayClass = Mcga;
                break;
            default:
                break;
        }
    } else {
        r = platform::VideoRegs();
        r.ax = 0x1200;
        r.bx = 0xFF10;
        r.cx = 0x00FF;
        platform::videoBios(r);
        if (lowByte(r.cx) < 0x0C && lowByte(r.bx) <= 3 && highByte(r.bx) == 0) displayClass = Ega;
    }
    r = platform::VideoRegs();
    r.ax = 0x0F00;
    platform::videoBios(r);
    videoMode = lowByte(r.ax);
    screenColumns = highByte(r.ax);
    if (displayClass == Other && videoMode == 3) displayClass = Cga;
    if (displayClass == Other || displayClass == Cga) {
        screenRows = 25;
    } else {
        r = platform::VideoRegs();
        r.ax = 0x1130;
        r.bx = 0;
        platform::videoBios(r);
        screenRows = static_cast<int16_t>(lowByte(r.dx) + 1);
    }
    if (videoMode == 7)
        videoSegment = 0xB000;
    else if (videoMode < 13)
        videoSegment = 0xB800;
    else
        videoSegment = 0xA000;
    r = platform::VideoRegs();
    r.ax = 0x0800;
    platform::videoBios(r);
    savedForeground = static_cast<int16_t>((r.ax >> 8) & 0x0F);
    savedBackground = static_cast<int16_t>((r.ax >> 12) & 0x0F);
}

void writeString(int row, int column, int foreground, int background, const char* text) {
    if (row > screenRows || row < 1 || column < 1) return;
    uint8_t attribute = attributeOf(foreground, background);
    if (displayClass == Cga) {
        for (; *text && column <= screenColumns; ++text, ++column) {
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

void setAttributes(int row, int column, int count, int foreground, int background) {
    if (row > screenRows || row < 1 || column < 1) return;
    uint8_t attribute = attributeOf(foreground, background);
    for (int n = 0; n < count && column <= screenColumns; ++n, ++column) {
        if (displayClass == Cga) {
            setCursor(row, column);
            platform::VideoRegs r;
            r.ax = 0x0800;
            platform::videoBios(r);
            biosWrite(lowByte(r.ax), attribute, 1);
        } else {
            uint16_t* at = cell(row, column);
            if (!at) return;
            *at = static_cast<uint16_t>((attribute << 8) | (*at & 0xFF));
        }
    }
}

void scrollRect(int top, int left, int bottom, int right, int foreground, int background, int lines,
                bool up) {
    int height = bottom - top + 1;
    if (lines < 0 || lines >= height) lines = 0;
    platform::VideoRegs r;
    r.ax = static_cast<uint16_t>(((up ? 0x06 : 0x07) << 8) | (lines & 0xFF));
    r.bx = static_cast<uint16_t>(attributeOf(foreground, background) << 8);
    r.cx = static_cast<uint16_t>(((top - 1) << 8) | ((left - 1) & 0xFF));
    r.dx = static_cast<uint16_t>(((bottom - 1) << 8) | ((right - 1) & 0xFF));
    platform::videoBios(r);
}

void clearScreen(int foreground, int background) {
    scrollRect(1, 1, screenRows, screenColumns, foreground, background, 0, true);
}

void fillCells(int row, int column, int foreground, int background, int count, char character) {
    setCursor(row, column);
    biosWrite(static_cast<uint8_t>(character), attributeOf(foreground, background),
              static_cast<uint16_t>(count));
}

void setCursor(int row, int column) {
    platform::VideoRegs r;
    r.ax = 0x0200;
    r.dx = static_cast<uint16_t>(((row - 1) << 8) | ((column - 1) & 0xFF));
    platform::videoBios(r);
}

namespace {
uint16_t cursorShape() {
    platform::VideoRegs r;
    r.ax = 0x0300;
    platform::videoBios(r);
    return r.cx;
}
}  // namespace

void showCursor(bool on) {
    uint16_t shape = cursorShape();
    shape = on ? static_cast<uint16_t>(shape & 0xDFFF) : static_cast<uint16_t>(shape | 0x2000);
    platform::VideoRegs r;
    r.ax = 0x0100;
    r.cx = shape;
    platform::videoBios(r);
}

void readScreenSize() {
    platform::VideoRegs r;
    r.ax = 0x0F00;
    platform::videoBios(r);
    screenColumns = static_cast<int16_t>(r.ax >> 8);
    r = platform::VideoRegs();
    r.ax = 0x1130;
    platform::videoBios(r);
    screenRows = static_cast<int16_t>((r.dx & 0xFF) + 1);
}

int isCursorVisible() {
    return (cursorShape() & 0x2000) == 0 ? 1 : 0;
}
