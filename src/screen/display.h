// The text screen at the level of character cells: display detection once at
// start-up, then every output operation, each with two paths: through the
// video BIOS (class Cga, or the "SNOW" option) or straight into video memory.
#pragma once

#include <cstdint>

enum DisplayClass : int16_t { Other = 1, Cga = 2, Ega = 3, Vga = 4, Mcga = 5 };

// Set by detectDisplay (displayClass once more by the start-up's display
// option); read by everyone else.
extern int16_t displayClass;
extern int16_t videoMode;
extern int16_t screenColumns;
extern int16_t screenRows;
extern uint16_t videoSegment;  // B000h, B800h or A000h; offset 0
extern int16_t savedForeground;
extern int16_t savedBackground;

// Finds the adapter class, mode, columns, rows, video memory and the colours
// under the cursor.
void detectDisplay();
// The attribute byte of a colour pair.
inline uint8_t attributeOf(int foreground, int background) {
    return static_cast<uint8_t>(background * 16 + foreground);
}
// Writes the string from (row, column) in the colours, clipped at the right
// edge; nothing below the last row. The BIOS path leaves the cursor on the
// last cell written.
void writeString(int row, int column, int foreground, int background, const char* text);
// Writes UTF-8 text (the catalogue's, in UTF-8) from (row, column) in a
// field of cells cells, clipped at the right edge: each character in its
// cells (celltext.h), a wide one in two, blanks from the text's end to the
// field's. A character past ASCII is set in its cell (platform::setCellText)
// over a '?'; the right half of a wide one holds byte 0.
void writeUtf8(int row, int column, int foreground, int background, const char* text, int cells);
// Recolours count cells from (row, column), keeping their characters.
void setAttributes(int row, int column, int count, int foreground, int background);
// The character of the cell at (row, column); 0 outside the screen.
uint8_t cellCharacter(int row, int column);
// Scrolls the rectangle by lines (up or down), blanking the freed rows; lines
// negative or at least the height blanks the whole rectangle.
void scrollRect(int top, int left, int bottom, int right, int foreground, int background, int lines,
                bool up);
void clearScreen(int foreground, int background);
// Places the cursor and writes the character count times through the BIOS.
void fillCells(int row, int column, int foreground, int background, int count, char character);
void setCursor(int row, int column);
void showCursor(bool on);
int isCursorVisible();
// After the terminal changed size: screenColumns and screenRows as the video
// BIOS now reports them.
void readScreenSize();
