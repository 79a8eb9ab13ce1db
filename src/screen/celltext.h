// Catalogue text in UTF-8 as display cells: which bytes make up each cell,
// the character and combining marks it shows, and fields padded by cells.
// The rules here are the ones the screen writes by (display.h), so that a
// line padded here lines up there. What a character looks like is the
// platform's (platform/unicode.h).
#pragma once

#include <cstddef>

// The next cell's worth of a UTF-8 text.
struct TextCell {
    size_t length = 1;  // bytes it takes: the character and its marks, dropped ones too
    int cells = 1;      // 1, 2 for a wide character, 0 for a mark with no character before it
    int count = 0;      // characters in chars; 0: byte shows as its code page 437 glyph
    unsigned char byte = 0;
    char32_t chars[3] = {};
};
// The character at text (length > 0 bytes there) with the combining marks
// that follow it (the first two kept, the rest dropped). ASCII, a C0
// control and DEL are a byte of their own; a malformed byte and a character
// that is not sent to a terminal as it is take one cell as U+FFFD.
TextCell nextTextCell(const char* text, size_t length);
// The cells the first length bytes of text take.
int textCells(const char* text, size_t length);
// Where the cell before the one that begins at `at` begins (0 at the start).
size_t previousCellStart(const char* text, size_t length, size_t at);
// Whether the zero-terminated text is ASCII only.
bool isAscii(const char* text);
// Appends a field of a catalogue line: the text (whole characters only when
// it fills its byte capacity, which may have cut the last one), padded with
// blanks to cells cells, on the left when right-aligned; longer text whole.
// Returns the end of what was appended.
char* putCellField(char* out, const char* text, size_t capacity, int cells, bool right);
