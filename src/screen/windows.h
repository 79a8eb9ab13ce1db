// The screen's horizontal bands (windows), the lines the screens share, and
// stored multi-line texts with tabs. All output goes through display.h in
// the window's colours; windows span the full width.
#pragma once

#include <cstdint>

struct ScreenWindow {
    int16_t row;         // first screen row, 1-based
    int16_t height;      // rows
    int16_t foreground;  // 0-15
    int16_t background;
};

// The six windows. fitWindows sets their geometry from screenRows; the
// colour configuration (ui/colors.h) sets their colours.
extern ScreenWindow statusWindow;
extern ScreenWindow headingWindow;
extern ScreenWindow listWindow;
extern ScreenWindow helpWindow;
extern ScreenWindow legendWindow;
extern ScreenWindow messageWindow;

// Stored multi-line text: zero-terminated lines one after another, ended by
// a line whose first byte is 01h.
using TextBlock = const char*;

// Fits the windows to a screen of rows rows: list height rows - 4, help
// height rows - 3, legend on rows - 1, messages on the last row.
void fitWindows(int rows);

void clearWindow(const ScreenWindow& window);
// Moves rows from (window-relative) row `from` to the last row by lines.
void scrollWindow(const ScreenWindow& window, int from, int lines, bool up);
// Writes at window row `row`, screen column `column`; only the screen clips.
void windowWrite(const ScreenWindow& window, int row, int column, const char* text);
// printf into a 256-byte line (longer output is cut), then windowWrite.
void windowPrintf(const ScreenWindow& window, int row, int column, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Rewrites the whole row: blanks before column, the text, blanks to the edge.
void writeLine(const ScreenWindow& window, int row, int column, const char* text);
// Formats onto the top status line from column 5.
void statusPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "title  Count: n  Current: n" and "  Select: s" when select is not empty.
void showListStatus(const char* title, long count, long current, const char* select);
// The column from which showLegend writes the legend.
constexpr int legendStartColumn = 3;
// The function key legend from legendStartColumn.
void showLegend(const char* text);
// Writes the block's lines on consecutive rows; tabs every 4 columns.
void writeTextBlock(int row, int column, int foreground, int background, TextBlock block);
// Copies one line with tabs expanded; at most size - 1 characters.
void expandTabs(char* destination, int size, const char* source, int tabWidth);
