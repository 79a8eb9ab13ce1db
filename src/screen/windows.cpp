/*
 * Divides the screen into full-width bands and writes text into them. A row within a window is
 * turned into a screen row and passed on with the window's colours to the display functions.
 * fitWindows moves the lower bands and resizes the list and help when the number of rows changes.
 * Lines are built in two static buffers, so the next call overwrites what the last one left there.
 */
#include "screen/windows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "catalogue/charset.h"
#include "screen/celltext.h"
#include "screen/display.h"

// The starting values suit 25 rows: the list covers rows 3 to 23 (3 + 21 - 1), with the legend on
// 24 and messages on 25. The help lies over the heading and the list, rows 2 to 23.
ScreenWindow statusWindow = {1, 1, 7, 0};
ScreenWindow headingWindow = {2, 1, 3, 0};
ScreenWindow listWindow = {3, 21, 11, 0};
ScreenWindow helpWindow = {2, 22, 11, 0};
ScreenWindow legendWindow = {24, 1, 7, 0};
ScreenWindow messageWindow = {25, 1, 15, 0};

namespace {
// The formatted line of windowPrintf and writeLine (at most 255 characters).
char windowLine[256];
// Kept apart from windowLine because statusPrintf passes it to writeLine, which builds its own
// line in windowLine while still reading this one.
char statusBuffer[256];
}  // namespace

void fitWindows(int rows) {
    // Status, heading, legend and messages take one row each, which leaves rows - 4. The help also
    // covers the heading row and so is one row taller.
    listWindow.height = static_cast<int16_t>(rows - 4);
    helpWindow.height = static_cast<int16_t>(rows - 3);
    legendWindow.row = static_cast<int16_t>(rows - 1);
    messageWindow.row = static_cast<int16_t>(rows);
}

void clearWindow(const ScreenWindow& w) {
    scrollRect(w.row, 1, w.row + w.height - 1, screenColumns, w.foreground, w.background, 0, true);
}

void scrollWindow(const ScreenWindow& w, int from, int lines, bool up) {
    scrollRect(w.row + from - 1, 1, w.row + w.height - 1, screenColumns, w.foreground, w.background,
               lines, up);
}

void windowWrite(const ScreenWindow& w, int row, int column, const char* text) {
    writeString(w.row + row - 1, column, w.foreground, w.background, text);
}

void windowPrintf(const ScreenWindow& w, int row, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(windowLine, sizeof windowLine, format, args);
    va_end(args);
    windowWrite(w, row, column, windowLine);
}

void writeLine(const ScreenWindow& w, int row, int column, const char* text) {
    // What "%*s%-*s" gives with column - 1, "", screenColumns - column + 1 and
    // the text, cut to the 255 characters of the line buffer.
    const size_t limit = sizeof windowLine - 1;
    size_t blanks = column > 1 ? static_cast<size_t>(column - 1) : 0;
    // At column 5 of 80 there are 4 blanks and a field of 76, so a text of 10 characters is
    // followed by 66 blanks.
    size_t field = screenColumns >= column ? static_cast<size_t>(screenColumns - column + 1) : 0;
    size_t length = std::strlen(text);
    size_t n = 0;
    auto put = [&](char c, size_t count) {
        for (size_t i = 0; i < count && n < limit; ++i) windowLine[n++] = c;
    };
    put(' ', blanks);
    // put stops at limit, so limit - n cannot wrap below zero, and the last byte of the buffer
    // stays free for the terminating zero.
    size_t copy = std::min(length, limit - n);
    std::memcpy(windowLine + n, text, copy);
    n += copy;
    if (length < field) put(' ', field - length);
    windowLine[n] = 0;
    windowWrite(w, row, 1, windowLine);
}

void statusPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(statusBuffer, sizeof statusBuffer, format, args);
    va_end(args);
    writeLine(statusWindow, 1, 5, statusBuffer);
}

void showListStatus(const char* title, long count, long current, const char* select) {
    if (catalogueCharset == Charset::Utf8) {
        // The title (a directory's name) padded by cells, then the line as
        // statusPrintf writes it.
        constexpr size_t titleCapacity = 24;  // a directory name's bytes
        constexpr int titleCells = 26;
        char* out = statusBuffer;
        // Four blanks make the title start in column 5, where statusPrintf starts.
        std::memset(out, ' ', 4);
        out = putCellField(out + 4, title, titleCapacity, titleCells, false);
        // putCellField leaves the line without a terminating zero; the snprintf at out adds it
        // within the room that remains.
        size_t used = static_cast<size_t>(out - statusBuffer);
        size_t room = sizeof statusBuffer - used;
        if (select[0] == 0)
            std::snprintf(out, room, "  Count: %-5ld  Current: %-5ld", count, current);
        else
            std::snprintf(out, room, "  Count: %-5ld  Current: %-5ld  Select: %s", count, current,
                          select);
        writeUtf8(statusWindow.row, 1, statusWindow.foreground, statusWindow.background,
                  statusBuffer, screenColumns);
        return;
    }
    if (select[0] == 0)
        statusPrintf("%-26s  Count: %-5ld  Current: %-5ld", title, count, current);
    else
        statusPrintf("%-26s  Count: %-5ld  Current: %-5ld  Select: %s", title, count, current,
                     select);
}

void showLegend(const char* text) {
    writeLine(legendWindow, 1, legendStartColumn, text);
}

void writeTextBlock(int row, int column, int foreground, int background, TextBlock block) {
    char expanded[140];
    // The length plus 1 steps over the terminating zero to the next line. An empty line is not the
    // end of the block and still takes up a row.
    for (const char* line = block; *line != '\x01'; line += std::strlen(line) + 1, ++row) {
        expandTabs(expanded, sizeof expanded, line, 4);
        writeString(row, column, foreground, background, expanded);
    }
}

void expandTabs(char* destination, int size, const char* source, int tabWidth) {
    int limit = size - 1;
    int n = 0;
    for (; *source && n < limit; ++source) {
        if (*source == '\t') {
            // At n = 5 with a width of 4 this gives 4 - 1 = 3 blanks, up to 8; at n = 8 it gives a
            // full 4. tabWidth must not be 0.
            int blanks = tabWidth - (n % tabWidth);
            if (blanks > limit - n) blanks = limit - n;
            std::memset(destination + n, ' ', static_cast<size_t>(blanks));
            n += blanks;
        } else {
            destination[n++] = *source;
        }
    }
    // n is at most size - 1 here, provided size is at least 1: the zero is stored even when
    // nothing was copied.
    destination[n] = 0;
}
