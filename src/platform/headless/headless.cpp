// The headless backend: video memory without a terminal, keys from a queue.
#include "platform/headless.h"

#include <deque>
#include <string>

#include "platform/common/terminal_map.h"
#include "platform/common/video_state.h"
#include "platform/platform.h"

namespace platform {

namespace {

// A rows value of 0 marks an ordinary key, the default when only the code is given.
struct QueuedKey {
    uint16_t key;
    int rows = 0, columns = 0;  // of a resize: the new size
};
std::deque<QueuedKey> keyQueue;
void (*terminateHandler)() = nullptr;
// Set by raiseTerminate and consumed by whichever key call comes next, so the handler runs from
// the key wait and not at the moment of the request.
bool terminatePending = false;
std::string report;
std::string rescue, rescuePath;
bool typedAsUtf8 = false;

// The lead byte tells the length and each following byte carries six bits: U+2588 becomes E2 96
// 88.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Lets a test use the video calls without a reset first; it then gets the default 80 by 25 screen.
void ensureConfigured() {
    if (!video::state().configured) video::configure(video::Config());
}

}  // namespace

void videoBios(VideoRegs& regs) {
    ensureConfigured();
    video::bios(regs);
}

// The pointer is good until the next resize or reset, either of which may replace the array, so
// callers fetch it again after taking keys::Resize.
uint16_t* videoMemory(uint16_t /*segment*/) {
    ensureConfigured();
    return video::state().cells.data();
}

uint16_t readKeystroke() {
    if (terminatePending) {
        // Cleared before the call because the handler may leave by an exception, as exitProcess
        // does, and must not run again at the next key call.
        terminatePending = false;
        if (terminateHandler) terminateHandler();
    }
    // Checked after the termination, so a handler still runs when no keys are left.
    if (keyQueue.empty()) throw headless::KeysExhausted{};
    QueuedKey key = keyQueue.front();
    keyQueue.pop_front();
    // The resize waits until its key is taken, so keys queued before it are handled at the old
    // size and the caller finds the new size in place on return.
    if (key.rows > 0) video::resize(key.rows, key.columns);
    return key.key;
}

// Delivers a pending termination as readKeystroke does, so a program that only polls also ends.
// The key itself stays queued.
int keystrokeWaiting() {
    if (terminatePending) {
        terminatePending = false;
        if (terminateHandler) terminateHandler();
    }
    return keyQueue.empty() ? 0 : 1;
}

void installBreakHandling() {}

void setTypedUtf8(bool utf8) {
    typedAsUtf8 = utf8;
}

void setTerminateHandler(void (*handler)()) {
    terminateHandler = handler;
}

void setExitReport(const char* text) {
    report = text ? text : "";
}

void setExitRescue(const char*, const char* text, size_t length, const char* path) {
    // A null text is stored as empty whatever the length says. The length is used otherwise, so
    // the text may contain zero bytes.
    rescue.assign(text ? text : "", text ? length : 0);
    rescuePath = path ? path : "";
}

void installScriptSignals(const char*, const std::atomic<bool>*) {}

void exitProcess(int code) {
    // Throwing satisfies the noreturn promise while the test process lives on, and destructors run
    // on the way up to the test.
    throw headless::ProgramExit{code};
}

namespace headless {

// The terminate handler and the mouse position are not touched; they carry over from one scenario
// to the next until set again.
void reset(const Adapter& adapter) {
    video::Config config;
    config.displayCombination = adapter.displayCombination;
    config.displayCode = adapter.displayCode;
    config.egaInformation = adapter.egaInformation;
    config.egaMonitor = adapter.egaMonitor;
    config.egaMemory = adapter.egaMemory;
    config.egaSwitches = adapter.egaSwitches;
    config.mode = adapter.mode;
    config.columns = adapter.columns;
    config.rows = adapter.rows;
    config.startAttribute = adapter.startAttribute;
    video::configure(config);
    keyQueue.clear();
    terminatePending = false;
    report.clear();
    rescue.clear();
    rescuePath.clear();
    typedAsUtf8 = false;
}

void pushKeys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) keyQueue.push_back({k});
}

void pushResize(int rows, int columns) {
    // Both sizes travel with the key, so several resizes can be queued and each takes effect in
    // its turn.
    keyQueue.push_back({keys::Resize, rows, columns});
}

void pushText(const std::string& text) {
    // Reading bytes as unsigned keeps the high byte 0: E9 is queued as 00E9, not sign-extended to
    // FFE9.
    for (unsigned char c : text) keyQueue.push_back({c});
}

size_t keysLeft() {
    return keyQueue.size();
}

void raiseTerminate() {
    terminatePending = true;
}

int rows() {
    return video::state().rows;
}
int columns() {
    return video::state().columns;
}

// The bytes come out as stored, ignoring characters set over them. A row off the screen gives an
// empty string.
std::string rowText(int row) {
    const video::State& s = video::state();
    std::string text;
    if (row < 1 || row > s.rows) return text;
    for (int c = 0; c < s.columns; ++c)
        text.push_back(
            static_cast<char>(s.cells[static_cast<size_t>(row - 1) * s.columns + c] & 0xFF));
    return text;
}

std::string rowUtf8(int row) {
    const video::State& s = video::state();
    std::string text;
    if (row < 1 || row > s.rows) return text;
    for (int c = 0; c < s.columns; ++c) {
        size_t at = static_cast<size_t>(row - 1) * s.columns + c;
        CellPart part = video::shownPart(s, at);
        // The Wide cell before it has already supplied the whole character.
        if (part == CellPart::RightHalf) continue;
        if (part == CellPart::None) {
            appendUtf8(text, termmap::cp437ToUnicode(static_cast<uint8_t>(s.cells[at] & 0xFF)));
            continue;
        }
        const video::CellText& t = s.texts[at];
        termmap::CellGlyphs g =
            termmap::characterGlyphs(t.chars, t.count, part == CellPart::Wide, true);
        for (int i = 0; i < g.count; ++i) appendUtf8(text, g.chars[i]);
        // A wide character whose glyph takes one cell is padded with a space, so the text after it
        // keeps its column.
        if (part == CellPart::Wide && g.cells == 1) text.push_back(' ');
    }
    return text;
}

bool typedUtf8() {
    return typedAsUtf8;
}

// Row and column must lie on the screen, since the index is not checked. At 80 columns, row 2,
// column 3 is cell 82.
uint8_t attributeAt(int row, int column) {
    const video::State& s = video::state();
    return static_cast<uint8_t>(s.cells[static_cast<size_t>(row - 1) * s.columns + (column - 1)] >>
                                8);
}

uint8_t characterAt(int row, int column) {
    const video::State& s = video::state();
    return static_cast<uint8_t>(s.cells[static_cast<size_t>(row - 1) * s.columns + (column - 1)] &
                                0xFF);
}

int cursorRow() {
    // The state counts from 0 and the tests from 1.
    return video::state().cursorRow + 1;
}
int cursorColumn() {
    return video::state().cursorColumn + 1;
}
bool cursorVisible() {
    return (video::state().cursorShape & videobios::cursorHidden) == 0;
}
long biosCalls() {
    return video::state().biosCalls;
}
std::string exitReport() {
    return report;
}
std::string exitRescue() {
    return rescue;
}
std::string exitRescuePath() {
    return rescuePath;
}

}  // namespace headless
}  // namespace platform

namespace platform {
namespace {
// The position is kept apart from the key queue: a click reports what setMouse gave last, even if
// that came after the click was queued.
int clickRow = 1, clickColumn = 1;
}
int mouseRow() {
    return clickRow;
}
int mouseColumn() {
    return clickColumn;
}
namespace headless {
void setMouse(int row, int column) {
    clickRow = row;
    clickColumn = column;
}
}  // namespace headless
}  // namespace platform
