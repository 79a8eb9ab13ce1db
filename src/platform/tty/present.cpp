// The terminal backend's presenter: video memory shown through ncursesw.
// Each present() sends the cells that changed since the last, in colour
// pairs chosen for the attributes on the frame, or in reverse and bold
// where the terminal has no colour (or NO_COLOR is set).
//
// Owns the glyphs for the 256 bytes, the colour pairs and what the terminal
// shows.
#include <curses.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <vector>

#include "platform/common/terminal_map.h"
#include "platform/common/video_state.h"
#include "platform/platform.h"
#include "platform/tty/tty_internal.h"
#include "platform/unicode.h"
#include "platform/video_bios.h"

namespace map = platform::termmap;

namespace platform {

namespace tty {

// ---------------------------------------------------------------------------
// Display state.

int cursorShown = -1;  // curs_set state last sent

namespace {

wchar_t glyphs[256];

// Colours: the path is chosen again for every frame from the attributes on
// it; pairs are set for the combinations on the screen and taken back from
// combinations that left it.
int terminalColors = 0;  // 0: draw without colour
int terminalPairs = 0;
map::ColorPath colorPath = map::ColorPath::Mono;
struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool ready = false;
};
Look looks[256];
constexpr int pairLimit = 256;           // never more combinations than attributes
short pairOfCombination[256];            // 0: none
int combinationOfPair[pairLimit + 1];    // -1: free
std::array<bool, 256> combinationShown;  // on the frame being drawn
bool pairsFailed = false;                // a look of this frame got no pair

// What the terminal shows, LINES x COLS: a cell's value, and for a cell that
// shows a character (video::CellText) its part and serial above it.
constexpr uint64_t unknownCell = ~uint64_t{0};
std::vector<uint64_t> shown;
bool unicodeShown = false;  // the locale is UTF-8: characters past ASCII can be sent
int shownColumns = 0;

}  // namespace

void setupGlyphs() {
    bool utf8 = localeIsUtf8();
    unicodeShown = utf8;
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<uint8_t>(b);
        auto wide = static_cast<wchar_t>(map::cp437ToUnicode(byte));
        glyphs[b] =
            utf8 && wcwidth(wide) == 1 ? wide : static_cast<wchar_t>(map::asciiFallback(byte));
    }
}

namespace {

void resetPairs() {
    for (Look& look : looks) look = Look();
    for (short& pair : pairOfCombination) pair = 0;
    for (int& combination : combinationOfPair) combination = -1;
}

}  // namespace

void setupColors() {
    const char* noColor = std::getenv("NO_COLOR");
    terminalColors = 0;
    terminalPairs = 0;
    if ((noColor == nullptr || *noColor == '\0') && has_colors() && start_color() == OK) {
        terminalColors = COLORS;
        terminalPairs = COLOR_PAIRS;
    }
    colorPath = map::ColorPath::Mono;
    resetPairs();
}

void invalidateShown() {
    // Out of memory, what is shown keeps its old size: present() stays
    // within it and tries again next time.
    try {
        shown.assign(static_cast<size_t>(std::max(LINES, 0)) * std::max(COLS, 0), unknownCell);
        shownColumns = COLS;
    } catch (const std::bad_alloc&) {
        std::fill(shown.begin(), shown.end(), unknownCell);
    }
    werase(stdscr);
    clearok(curscr, TRUE);
}

// At set-up: room for what the terminal shows. Out of memory, std::bad_alloc.
void allocateShown() {
    shown.assign(static_cast<size_t>(std::max(LINES, 0)) * std::max(COLS, 0), unknownCell);
}

namespace {

// ---------------------------------------------------------------------------
// Presenter.

// A pair for an ANSI foreground and background: the one it has, a free one,
// or one whose combination is not on this frame; -1 when every pair is.
short pairFor(int foreground, int background) {
    int combination = foreground * 16 + background;
    if (pairOfCombination[combination]) return pairOfCombination[combination];
    int usable = std::min(terminalPairs - 1, pairLimit);
    int chosen = -1;
    for (int p = 1; p <= usable && chosen < 0; ++p)
        if (combinationOfPair[p] < 0) chosen = p;
    for (int p = 1; p <= usable && chosen < 0; ++p)
        if (!combinationShown[combinationOfPair[p]]) chosen = p;
    if (chosen < 0) return -1;
    if (init_pair(static_cast<short>(chosen), static_cast<short>(foreground),
                  static_cast<short>(background)) != OK)
        return -1;
    if (combinationOfPair[chosen] >= 0) {
        pairOfCombination[combinationOfPair[chosen]] = 0;
        for (Look& look : looks)
            if (look.pair == chosen) look.ready = false;
    }
    combinationOfPair[chosen] = combination;
    pairOfCombination[combination] = static_cast<short>(chosen);
    return static_cast<short>(chosen);
}

const Look& lookFor(uint8_t attribute) {
    Look& look = looks[attribute];
    if (look.ready) return look;
    short pair = -1;
    attr_t attrs = A_NORMAL;
    if (colorPath != map::ColorPath::Mono) {
        map::CellColors c = map::cellColors(attribute, colorPath);
        pair = pairFor(c.foreground, c.background);
        if (c.bold) attrs = A_BOLD;
    }
    if (pair < 0) {
        // Monochrome, or no colour pair left: the highlight bar and the
        // bright text must still show.
        if (colorPath != map::ColorPath::Mono) pairsFailed = true;
        pair = 0;
        attrs = ((attribute >> 4) ? A_REVERSE : A_NORMAL) | ((attribute & 8) ? A_BOLD : A_NORMAL);
    }
    look.attrs = attrs;
    look.pair = pair;
    look.ready = true;
    return look;
}

// Chooses the colour path for the frame in video memory and marks the
// combinations on it.
void planColors() {
    const video::State& s = video::state();
    std::array<bool, 256> used{};
    for (uint16_t cell : s.cells) used[cell >> 8] = true;
    map::ColorPath path = map::chooseColorPath(terminalColors, terminalPairs, used);
    if (path != colorPath) {
        colorPath = path;
        resetPairs();
        invalidateShown();
    } else if (pairsFailed) {
        for (Look& look : looks)
            if (look.pair == 0) look.ready = false;
    }
    pairsFailed = false;
    combinationShown.fill(false);
    if (path == map::ColorPath::Mono) return;
    for (int a = 0; a < 256; ++a) {
        if (!used[a]) continue;
        map::CellColors c = map::cellColors(static_cast<uint8_t>(a), path);
        combinationShown[c.foreground * 16 + c.background] = true;
    }
}

}  // namespace

void showTooSmall() {
    char text[96];
    std::snprintf(text, sizeof text, "Terminal too small: %dx%d, need %dx%d", COLS, LINES,
                  minimumColumns, minimumRows);
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, text, std::max(COLS, 1));
    wmove(stdscr, 0, 0);
    wnoutrefresh(stdscr);
    doupdate();
    shown.assign(shown.size(), unknownCell);
}

namespace {

void drawCell(int row, int column, const Look& look, const wchar_t* text) {
    cchar_t cell;
    setcchar(&cell, text, look.attrs, look.pair, nullptr);
    mvwadd_wch(stdscr, row, column, &cell);  // ERR at the last cell, which is written all the same
}

// A row of cells some of which show characters in place of their bytes.
void presentRowWithTexts(const video::State& s, int r, int columns, uint64_t* seen) {
    size_t first = static_cast<size_t>(r) * s.columns;
    for (int c = 0; c < columns; ++c) {
        size_t at = first + c;
        uint16_t value = s.cells[at];
        CellPart part = video::shownPart(s, at);
        uint64_t key = value;
        if (part != CellPart::None)
            key |= static_cast<uint64_t>(part) << 16 | static_cast<uint64_t>(s.texts[at].serial)
                                                           << 24;
        if (seen[c] == key) continue;
        seen[c] = key;
        const Look& look = lookFor(static_cast<uint8_t>(value >> 8));
        if (part == CellPart::RightHalf) continue;  // drawn with the cell before
        if (part == CellPart::None) {
            wchar_t text[2] = {glyphs[value & 0xFF], L'\0'};
            drawCell(r, c, look, text);
            continue;
        }
        const video::CellText& t = s.texts[at];
        map::CellGlyphs g =
            map::characterGlyphs(t.chars, t.count, part == CellPart::Wide, unicodeShown);
        // The locale's own widths decide where ncurses puts what follows.
        int width = wcwidth(static_cast<wchar_t>(g.chars[0]));
        if (width != g.cells) {
            g = map::CellGlyphs();
            g.chars[0] = unicodeShown && wcwidth(L'\uFFFD') == 1 ? U'\uFFFD' : U'?';
            g.count = 1;
        }
        wchar_t text[4] = {};
        for (int i = 0; i < g.count; ++i) {
            text[i] = static_cast<wchar_t>(g.chars[i]);
            if (i > 0 && wcwidth(text[i]) != 0) {
                text[i] = L'\0';
                break;
            }
        }
        drawCell(r, c, look, text);
        if (part == CellPart::Wide && g.cells == 1 && c + 1 < columns) {
            const wchar_t blank[2] = {L' ', L'\0'};
            drawCell(r, c + 1, look, blank);
        }
    }
}

}  // namespace

void present() {
    if (!displayActive) return;
    if (tooSmall) {
        showTooSmall();
        return;
    }
    if (shownColumns != COLS || shown.size() != static_cast<size_t>(LINES) * COLS)
        invalidateShown();
    planColors();
    const video::State& s = video::state();
    int stride = std::max(shownColumns, 1);
    int rows = std::min({s.rows, LINES, static_cast<int>(shown.size() / stride)});
    int columns = std::min({s.columns, COLS, stride});
    for (int r = 0; r < rows; ++r) {
        const uint16_t* cells = s.cells.data() + static_cast<size_t>(r) * s.columns;
        uint64_t* seen = shown.data() + static_cast<size_t>(r) * stride;
        if (!s.texts.empty()) {
            presentRowWithTexts(s, r, columns, seen);
            continue;
        }
        for (int c = 0; c < columns; ++c) {
            if (seen[c] == cells[c]) continue;
            seen[c] = cells[c];
            const Look& look = lookFor(static_cast<uint8_t>(cells[c] >> 8));
            wchar_t text[2] = {glyphs[cells[c] & 0xFF], L'\0'};
            cchar_t cell;
            setcchar(&cell, text, look.attrs, look.pair, nullptr);
            mvwadd_wch(stdscr, r, c, &cell);  // ERR at the last cell, which is written all the same
        }
    }
    int visible = (s.cursorShape & videobios::cursorHidden) ? 0 : 1;
    if (s.cursorRow < LINES && s.cursorColumn < COLS) wmove(stdscr, s.cursorRow, s.cursorColumn);
    if (visible != cursorShown) {
        curs_set(visible);
        cursorShown = visible;
    }
    wnoutrefresh(stdscr);
    doupdate();
}

void repaintAll() {
    invalidateShown();
    present();
}

}  // namespace tty

}  // namespace platform
