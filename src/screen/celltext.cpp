/*
 * Splits UTF-8 text into screen cells, so that padding and writing agree on how wide a text is.
 * nextTextCell alone decides what forms a cell: textCells adds up the cells it gives,
 * previousCellStart steps through the text with it, and putCellField pads by that sum. Widths, and
 * whether a character may be sent at all, are asked of the platform. No state is kept between
 * calls.
 */
#include "screen/celltext.h"

#include <cstring>

#include "files/utf8.h"
#include "platform/unicode.h"

namespace {

const unsigned char* bytesOf(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

// A combining mark at text, or 0.
int markAt(const char* text, size_t length, char32_t* mark) {
    if (length == 0 || static_cast<unsigned char>(text[0]) < 0x80) return 0;
    int n = decodeUtf8(bytesOf(text), length, mark);
    if (n == 0 || !platform::sentAsItself(*mark) || platform::cellWidth(*mark) != 0) return 0;
    return n;
}

}  // namespace

TextCell nextTextCell(const char* text, size_t length) {
    TextCell t;
    auto b = static_cast<unsigned char>(text[0]);
    char32_t c = b;
    if (b < 0x80) {
        t.byte = b;
        if (b < 0x20 || b == 0x7F) return t;  // its glyph, with no marks
    } else {
        int n = decodeUtf8(bytesOf(text), length, &c);
        // The result for a malformed byte is filled in first; its length stays 1, so the caller
        // tries again one byte further on.
        t.byte = '?';
        t.count = 1;
        t.chars[0] = U'\uFFFD';
        if (n == 0) return t;
        // Set before the character is judged, so that a refused one of three bytes is skipped
        // whole and gives one U+FFFD, not three.
        t.length = static_cast<size_t>(n);
        if (!platform::sentAsItself(c)) return t;
        int width = platform::cellWidth(c);
        if (width == 0) {
            t.count = 0;
            t.cells = 0;
            return t;
        }
        t.cells = width == 2 ? 2 : 1;
        t.chars[0] = c;
    }
    // The marks that follow join the character in its cell.
    char32_t mark;
    while (int n = markAt(text + t.length, length - t.length, &mark)) {
        // An ASCII character has count 0 until a mark follows: 'e' with a two-byte mark ends with
        // count 2 and length 3.
        if (t.count == 0) {
            t.count = 1;
            t.chars[0] = c;
        }
        if (t.count < 3) t.chars[t.count++] = mark;
        t.length += static_cast<size_t>(n);
    }
    return t;
}

int textCells(const char* text, size_t length) {
    int cells = 0;
    for (size_t at = 0; at < length;) {
        if (static_cast<unsigned char>(text[at]) < 0x80 &&
            (at + 1 == length || static_cast<unsigned char>(text[at + 1]) < 0x80)) {
            ++cells;  // ASCII with no mark after it
            ++at;
            continue;
        }
        TextCell t = nextTextCell(text + at, length - at);
        cells += t.cells;
        at += t.length;
    }
    return cells;
}

size_t previousCellStart(const char* text, size_t length, size_t at) {
    size_t start = 0;
    // Walks from the beginning, because marks make it impossible to tell from the bytes just
    // before `at` where their cell begins.
    for (size_t next = 0; next < at && next < length;) {
        start = next;
        next += nextTextCell(text + next, length - next).length;
    }
    return start;
}

bool isAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

char* putCellField(char* out, const char* text, size_t capacity, int cells, bool right) {
    size_t length = std::strlen(text);
    if (length >= capacity) length = wholeLength(bytesOf(text), length);
    // Text wider than the field makes this negative, and neither padding loop runs. No terminating
    // zero is written.
    int blanks = cells - textCells(text, length);
    if (right)
        for (; blanks > 0; --blanks) *out++ = ' ';
    std::memcpy(out, text, length);
    out += length;
    for (; blanks > 0; --blanks) *out++ = ' ';
    return out;
}
