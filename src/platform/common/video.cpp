/*
 * Keeps one screen as an array of 16-bit cells, character in the low byte and attribute in the
 * high byte, and answers BIOS-style register calls on it. An optional parallel array holds
 * characters that a byte cannot express. Each such entry records the cell value it was set for, so
 * a plain write to the cell outdates it without anyone clearing it. Scrolling and resizing must
 * move both arrays alike, because they share one index. configure has to size the cells before
 * bios reads or writes them at the cursor.
 */
#include <algorithm>

#include "platform/common/video_state.h"
#include "platform/video_bios.h"

namespace platform::video {

namespace {

namespace bios = videobios;
using bios::high;
using bios::low;

State theState;

void setHigh(uint16_t& v, uint8_t h) {
    v = static_cast<uint16_t>((v & 0x00FF) | (h << 8));
}
void setLow(uint16_t& v, uint8_t l) {
    v = static_cast<uint16_t>((v & 0xFF00) | l);
}

// Attribute 0x07 gives 0x0720: a space in the low byte under that attribute.
uint16_t blank(uint8_t attribute) {
    return static_cast<uint16_t>((attribute << 8) | ' ');
}

// Moves the rows of the rectangle (lines 0: none) and fills the freed ones.
template <class Cell>
void scrollArray(std::vector<Cell>& cells, int columns, bool up, int lines, const Cell& fill,
                 int top, int left, int bottom, int right) {
    // Offsets count whole screen rows, so a narrow rectangle still steps by the full column count.
    auto row = [&](int r) { return cells.begin() + static_cast<long>(r) * columns; };
    if (lines == 0) {
        for (int r = top; r <= bottom; ++r) std::fill(row(r) + left, row(r) + right + 1, fill);
        return;
    }
    if (up) {
        for (int r = top; r + lines <= bottom; ++r)
            std::copy(row(r + lines) + left, row(r + lines) + right + 1, row(r) + left);
        for (int r = bottom - lines + 1; r <= bottom; ++r)
            std::fill(row(r) + left, row(r) + right + 1, fill);
    } else {
        // Moving content down needs the opposite order, from the bottom, or the first copy would
        // overwrite a row still to be moved.
        for (int r = bottom; r - lines >= top; --r)
            std::copy(row(r - lines) + left, row(r - lines) + right + 1, row(r) + left);
        for (int r = top; r < top + lines; ++r) std::fill(row(r) + left, row(r) + right + 1, fill);
    }
}

// Scroll or blank the rectangle, clipped to the screen.
void scroll(bool up, int lines, uint8_t attribute, int top, int left, int bottom, int right) {
    State& s = theState;
    // Clipping comes first, so that the height compared below is that of the visible part and the
    // row iterators stay within the array.
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, s.rows - 1);
    right = std::min(right, s.columns - 1);
    if (top > bottom || left > right) return;
    int height = bottom - top + 1;
    // A count that leaves no old row visible becomes 0, which blanks everything: 25 lines on rows
    // 0 to 24 take this path.
    if (lines <= 0 || lines >= height) lines = 0;
    scrollArray(s.cells, s.columns, up, lines, blank(attribute), top, left, bottom, right);
    // The characters travel with their cells. Freed places get an empty CellText, whose part None
    // shows the byte.
    if (!s.texts.empty())
        scrollArray(s.texts, s.columns, up, lines, CellText(), top, left, bottom, right);
}

}  // namespace

State& state() {
    return theState;
}

// lastSerial is left running, so characters set after a new start don't repeat serials given out
// before it.
void configure(const Config& config) {
    State& s = theState;
    s.config = config;
    s.rows = std::max(config.rows, 1);
    s.columns = std::max(config.columns, 1);
    s.cells.assign(static_cast<size_t>(s.rows) * s.columns, blank(config.startAttribute));
    s.texts.clear();
    s.cursorRow = 0;
    s.cursorColumn = 0;
    s.cursorShape = bios::startingCursorShape;
    s.biosCalls = 0;
    s.configured = true;
}

// The new arrays are filled while the state still has the old size, since source and target rows
// have different strides: going from 80 to 100 columns, the start of row 1 moves from index 80 to
// 100. Pointers into the old cells are invalid once this returns.
void resize(int rows, int columns) {
    State& s = theState;
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    std::vector<uint16_t> cells(static_cast<size_t>(rows) * columns,
                                blank(s.config.startAttribute));
    for (int r = 0; r < std::min(rows, s.rows); ++r)
        for (int c = 0; c < std::min(columns, s.columns); ++c)
            cells[static_cast<size_t>(r) * columns + c] =
                s.cells[static_cast<size_t>(r) * s.columns + c];
    std::vector<CellText> texts;
    if (!s.texts.empty()) {
        // Texts are either absent or exactly as many as the cells; shownPart relies on that when
        // it indexes both.
        texts.resize(cells.size());
        for (int r = 0; r < std::min(rows, s.rows); ++r)
            for (int c = 0; c < std::min(columns, s.columns); ++c)
                texts[static_cast<size_t>(r) * columns + c] =
                    s.texts[static_cast<size_t>(r) * s.columns + c];
    }
    s.cells.swap(cells);
    s.texts.swap(texts);
    s.rows = rows;
    s.columns = columns;
    s.config.rows = rows;
    s.config.columns = columns;
    // A shrunken screen may leave the cursor outside, and the cell functions index by it
    // unchecked.
    s.cursorRow = std::min(s.cursorRow, rows - 1);
    s.cursorColumn = std::min(s.cursorColumn, columns - 1);
}

void bios(VideoRegs& r) {
    State& s = theState;
    ++s.biosCalls;
    uint8_t function = high(r.ax);
    switch (function) {
        case bios::setCursorShape:
            s.cursorShape = r.cx;
            break;
        case bios::setCursorPosition:
            // Clamping here keeps the later cell reads and writes at the cursor in range.
            s.cursorRow = std::clamp<int>(high(r.dx), 0, s.rows - 1);
            s.cursorColumn = std::clamp<int>(low(r.dx), 0, s.columns - 1);
            break;
        case bios::readCursor:
            r.cx = s.cursorShape;
            r.dx = static_cast<uint16_t>((s.cursorRow << 8) | s.cursorColumn);
            break;
        case bios::scrollUp:
        case bios::scrollDown:
            scroll(function == bios::scrollUp, low(r.ax), high(r.bx), high(r.cx), low(r.cx),
                   high(r.dx), low(r.dx));
            break;
        case bios::readCell: {
            uint16_t cell = s.cells[static_cast<size_t>(s.cursorRow) * s.columns + s.cursorColumn];
            r.ax = cell;
            break;
        }
        case bios::writeCell: {
            size_t at = static_cast<size_t>(s.cursorRow) * s.columns + s.cursorColumn;
            uint16_t cell = static_cast<uint16_t>((low(r.bx) << 8) | low(r.ax));
            // A run longer than the row continues in the next one and stops at the last cell. A
            // count of 0 writes nothing.
            for (uint16_t n = 0; n < r.cx && at < s.cells.size(); ++n, ++at) s.cells[at] = cell;
            break;
        }
        case bios::readVideoState:
            // The column count must fit in AH, so wider screens report 255.
            r.ax = static_cast<uint16_t>((std::min(s.columns, 255) << 8) | s.config.mode);
            setHigh(r.bx, 0);
            break;
        case bios::characterGenerator:
            if (low(r.ax) == bios::fontInformation) {
                r.cx = 16;
                // DL carries the last row's number, 24 for 25 rows; the cap at 256 rows keeps it
                // within a byte.
                setLow(r.dx, static_cast<uint8_t>(std::min(s.rows, 256) - 1));
            }
            break;
        case bios::alternateSelect:
            // With the answer switched off the registers stay as they came, which is how a caller
            // notices that the function is absent.
            if (low(r.bx) == bios::egaInformation && s.config.egaInformation) {
                setHigh(r.bx, s.config.egaMonitor);
                setLow(r.bx, s.config.egaMemory);
                r.cx = s.config.egaSwitches;
            }
            break;
        case bios::displayCombination:
            if (low(r.ax) == bios::readCombination && s.config.displayCombination) {
                setLow(r.ax, bios::displayCombination);
                r.bx = s.config.displayCode;
            }
            break;
        default:
            break;
    }
}

// Also None when no character was ever set, as texts is then empty and every index lies past its
// end.
CellPart shownPart(const State& s, size_t at) {
    if (at >= s.texts.size()) return CellPart::None;
    const CellText& t = s.texts[at];
    if (t.part == CellPart::None || t.value != s.cells[at]) return CellPart::None;
    auto column = static_cast<int>(at % static_cast<size_t>(s.columns));
    // Both halves must still match their cells: overwriting either one turns the pair back into
    // two bytes.
    auto holds = [&](size_t i, CellPart part) {
        return s.texts[i].part == part && s.texts[i].value == s.cells[i];
    };
    switch (t.part) {
        case CellPart::Wide:
            // The column test comes before the neighbour is looked up, so a wide character in
            // column 79 of 80 never pairs with the first cell of the next row.
            return column + 1 < s.columns && holds(at + 1, CellPart::RightHalf) ? CellPart::Wide
                                                                                : CellPart::None;
        case CellPart::RightHalf:
            return column > 0 && holds(at - 1, CellPart::Wide) ? CellPart::RightHalf
                                                               : CellPart::None;
        default:
            return t.part;
    }
}

}  // namespace platform::video

size_t platform::videoMemoryCells() {
    return platform::video::state().cells.size();
}

void platform::setCellText(size_t at, uint16_t value, CellPart part, const char32_t* chars,
                           int count) {
    video::State& s = video::state();
    if (at >= s.cells.size()) return;
    // The parallel array is made only when a real character arrives; forgetting one before that
    // has nothing to do.
    if (s.texts.empty()) {
        if (part == CellPart::None) return;
        s.texts.resize(s.cells.size());
    }
    video::CellText text;
    text.value = value;
    text.part = part;
    if (part == CellPart::Narrow || part == CellPart::Wide) {
        // The count is forced to between 1 and the array's capacity, so chars must hold at least
        // one character for these parts. For the others chars is not read and the count stays 0.
        text.count = static_cast<uint8_t>(std::clamp(count, 1, 1 + cellMarks));
        std::copy(chars, chars + text.count, text.chars);
    }
    video::CellText& kept = s.texts[at];
    // Setting the same character again keeps its old serial, so a repaint with unchanged content
    // does not look like a change.
    if (kept.value == text.value && kept.part == text.part && kept.count == text.count &&
        std::equal(text.chars, text.chars + text.count, kept.chars))
        return;
    text.serial = ++s.lastSerial;
    kept = text;
}
