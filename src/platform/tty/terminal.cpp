// The terminal backend: video memory shown through ncursesw, the terminal's
// keys as BIOS keystrokes, the signals and the exit list.
//
// The display is set up by the first videoBios or videoMemory call. Until
// then nothing is written to the terminal, and readKeystroke reads one raw
// byte without ncurses.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "platform/common/terminal_map.h"
#include "platform/common/video_state.h"
#include "platform/platform.h"

namespace map = platform::termmap;

static_assert(KEY_DOWN == map::curses::keyDown && KEY_UP == map::curses::keyUp);
static_assert(KEY_LEFT == map::curses::keyLeft && KEY_RIGHT == map::curses::keyRight);
static_assert(KEY_HOME == map::curses::keyHome && KEY_END == map::curses::keyEnd);
static_assert(KEY_BACKSPACE == map::curses::keyBackspace && KEY_F0 == map::curses::keyF0);
static_assert(KEY_DC == map::curses::keyDelete && KEY_IC == map::curses::keyInsert);
static_assert(KEY_NPAGE == map::curses::keyNextPage && KEY_PPAGE == map::curses::keyPreviousPage);
static_assert(KEY_ENTER == map::curses::keyEnter && KEY_BTAB == map::curses::keyBackTab);
static_assert(KEY_A1 == map::curses::keyA1 && KEY_A3 == map::curses::keyA3);
static_assert(KEY_B2 == map::curses::keyB2 && KEY_C1 == map::curses::keyC1);
static_assert(KEY_C3 == map::curses::keyC3 && KEY_MAX == map::curses::keyMax);
static_assert(KEY_FIND == map::curses::keyFind && KEY_SELECT == map::curses::keySelect);
static_assert(KEY_RESIZE < KEY_MAX && KEY_MOUSE < KEY_MAX);

namespace platform {

namespace {

constexpr int maxColumns = 255;             // the BIOS reports the columns in AH
constexpr int maxRows = 256;                // and the last row in DL
constexpr int waitSliceMs = 100;            // a key wait looks at the signals this often
constexpr long pollIntervalNs = 100000000;  // keystrokeWaiting looks at the terminal this often
constexpr size_t queueLimit = 4096;
constexpr uint16_t keyEscape = 0x001B;
constexpr uint16_t keyEnter = 0x000D;

// ---------------------------------------------------------------------------
// Process state. The signal handlers touch only the sig_atomic_t flags and,
// for a crash, the sequences captured at start.

volatile sig_atomic_t terminateSignal = 0;  // SIGTERM or SIGHUP seen (SIGHUP: terminal lost)
volatile sig_atomic_t displayActive = 0;    // ncurses owns the terminal
void (*terminateHandler)() = nullptr;
bool terminating = false;  // the terminate handler is running
bool exitListRegistered = false;
bool exitListRan = false;  // the terminal is not taken again after it
char exitReport[16384];    // fixed: reporting needs no memory when memory has run out
bool breakInstalled = false;
struct sigaction savedInterrupt, savedQuit;
bool terminateSignalsInstalled = false;

// Restoring the terminal from a crash handler: the terminal's own exit
// sequences and the modes from before ncurses started.
char crashSequence[512];
size_t crashLength = 0;
struct termios savedModes;
volatile sig_atomic_t haveSavedModes = 0;
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction crashPrevious[sizeof crashSignals / sizeof crashSignals[0]];
alignas(16) char crashStack[64 * 1024];

// ---------------------------------------------------------------------------
// Display state.

SCREEN* screen = nullptr;
wchar_t glyphs[256];

enum class ColorMode { full, eight, mono };
ColorMode colorMode = ColorMode::mono;
struct Look {
    attr_t attrs = A_NORMAL;
    short pair = 0;
    bool ready = false;
};
Look looks[256];
short pairs[16][16];  // 0: not allocated yet, -1: none left
short nextPair = 1;

constexpr uint32_t unknownCell = 0xFFFFFFFF;
std::vector<uint32_t> shown;  // what the terminal shows, LINES x COLS
int shownColumns = 0;
int cursorShown = -1;  // curs_set state last sent

// ---------------------------------------------------------------------------
// Keyboard state.

struct Keystroke {
    uint16_t code;
    int row = 0, column = 0;  // of a click
};
std::deque<Keystroke> queue;
std::vector<map::ResolvedKey> resolvedKeys;
bool tooSmall = false;  // the terminal is below the minimum: no keys are delivered
int clickRow = 1, clickColumn = 1;
long lastPoll = 0;  // monotonic ns of keystrokeWaiting's last look, 0: never

// ---------------------------------------------------------------------------
// Signals and the exit list.

void onTerminateSignal(int signal) {
    terminateSignal = signal;
}

void installTerminateSignals() {
    if (terminateSignalsInstalled) return;
    terminateSignalsInstalled = true;
    struct sigaction action {};
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the waits here have timeouts; nothing else sees EINTR
    for (int signal : {SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // Started under nohup: a lost terminal is still noticed by the key wait.
        if (signal == SIGHUP && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

void writeAll(const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(STDOUT_FILENO, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void onCrash(int signal, siginfo_t* info, void*) {
    if (displayActive) {
        displayActive = 0;
        writeAll(crashSequence, crashLength);
        if (haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    }
    // Back to what was there before (normally the default); a fault then
    // happens again on return, a sent signal is sent again.
    for (size_t i = 0; i < sizeof crashSignals / sizeof crashSignals[0]; ++i) {
        if (crashSignals[i] != signal) continue;
        struct sigaction previous = crashPrevious[i];
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
            previous.sa_handler = SIG_DFL;
        sigaction(signal, &previous, nullptr);
    }
    if (info == nullptr || info->si_code <= 0) raise(signal);
}

void installCrashHandlers() {
    stack_t stack{};
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (size_t i = 0; i < sizeof crashSignals / sizeof crashSignals[0]; ++i)
        sigaction(crashSignals[i], &action, &crashPrevious[i]);
}

void endDisplay() {
    if (!displayActive) return;
    displayActive = 0;
    endwin();
    delscreen(screen);
    screen = nullptr;
}

void runExitList() {
    exitListRan = true;
    endDisplay();
    if (breakInstalled) {
        breakInstalled = false;
        sigaction(SIGINT, &savedInterrupt, nullptr);
        sigaction(SIGQUIT, &savedQuit, nullptr);
    }
    if (size_t length = std::strlen(exitReport)) {
        std::fputs(exitReport, stderr);
        if (exitReport[length - 1] != '\n') std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void registerExitList() {
    if (exitListRegistered) return;
    exitListRegistered = true;
    std::atexit(runExitList);
}

// Runs the terminate handler once a terminating signal or a lost terminal
// has been seen. Called from the key waits only.
void checkTerminate() {
    if (!terminateSignal || terminating) return;
    int signal = terminateSignal;
    terminating = true;
    if (terminateHandler) terminateHandler();
    std::exit(128 + signal);
}

// ---------------------------------------------------------------------------
// Start-up.

[[noreturn]] void startFailure(const char* format, ...) {
    endDisplay();
    std::fputs("peldra: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(2);
}

[[noreturn]] void tooSmallAtStart(int columns, int rows) {
    startFailure("the terminal is %dx%d; at least %dx%d is needed", columns, rows, minimumColumns,
                 minimumRows);
}

// Appends a terminfo string without its padding ("$<...>") to the crash sequence.
void appendCrashSequence(const char* text) {
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close) {
                p = close;
                continue;
            }
        }
        if (crashLength < sizeof crashSequence) crashSequence[crashLength++] = *p;
    }
}

void captureCrashSequence(bool mouse) {
    crashLength = 0;
    appendCrashSequence(tigetstr("sgr0"));
    appendCrashSequence(tigetstr("cnorm"));
    if (mouse) {
        const char* xm = tigetstr("XM");
        if (xm && xm != reinterpret_cast<const char*>(-1))
            appendCrashSequence(tiparm(xm, 0));
        else
            appendCrashSequence("\033[?1000l");
    }
    appendCrashSequence(tigetstr("rmkx"));
    appendCrashSequence(tigetstr("rmcup"));
}

bool localeIsUtf8() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

void setupGlyphs() {
    bool utf8 = localeIsUtf8();
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<uint8_t>(b);
        auto wide = static_cast<wchar_t>(map::cp437ToUnicode(byte));
        glyphs[b] =
            utf8 && wcwidth(wide) == 1 ? wide : static_cast<wchar_t>(map::asciiFallback(byte));
    }
}

void setupColors() {
    const char* noColor = std::getenv("NO_COLOR");
    colorMode = ColorMode::mono;
    if ((noColor == nullptr || *noColor == '\0') && has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= 257)
            colorMode = ColorMode::full;
        else if (COLORS >= 8 && COLOR_PAIRS >= 2)
            colorMode = ColorMode::eight;
    }
    for (Look& look : looks) look = Look();
    for (auto& row : pairs)
        for (short& pair : row) pair = 0;
    nextPair = 1;
}

// The Ctrl and Alt variants of the keys that terminals send as sequences of
// their own: the terminfo name (extended capability) and the forms seen in
// the wild that some descriptions lack.
struct ModifiedKey {
    const char* capability;
    uint16_t keystroke;
    const char* forms[3];
};
constexpr ModifiedKey modifiedKeys[] = {
    {"kLFT5", map::bios::ctrlLeft, {"\033[1;5D", "\033Od", nullptr}},
    {"kRIT5", map::bios::ctrlRight, {"\033[1;5C", "\033Oc", nullptr}},
    {"kNXT5", map::bios::ctrlPageDown, {"\033[6;5~", "\033[6^", nullptr}},
    {"kPRV5", map::bios::ctrlPageUp, {"\033[5;5~", "\033[5^", nullptr}},
    {"kHOM5", map::bios::ctrlHome, {"\033[1;5H", "\033[7^", nullptr}},
    {"kEND5", map::bios::ctrlEnd, {"\033[1;5F", "\033[8^", nullptr}},
    // Alt-PgDn and Alt-PgUp step like Ctrl-PgDn and Ctrl-PgUp.
    {"kNXT3", map::bios::ctrlPageDown, {"\033[6;3~", nullptr, nullptr}},
    {"kPRV3", map::bios::ctrlPageUp, {"\033[5;3~", nullptr, nullptr}},
};
// Codes of our own for forms the description lacks; ncurses numbers the
// description's keys from KEY_MAX up, far below these.
constexpr int privateKeyBase = 0x6000;
// Other xterm-style modified keys (Shift-Up, Ctrl-F5, ...) are bound to this
// code, which decodes to nothing, so that they are not read as ESC and text.
constexpr int ignoredKeyCode = privateKeyBase - 1;

bool isString(const char* s) {
    return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

void addResolved(int code, uint16_t keystroke) {
    for (const map::ResolvedKey& key : resolvedKeys)
        if (key.code == code) return;
    resolvedKeys.push_back({code, keystroke});
}

void resolveModifiedKeys() {
    resolvedKeys.clear();
    int nextPrivate = privateKeyBase;
    for (const ModifiedKey& key : modifiedKeys) {
        int code = 0;
        const char* described = tigetstr(key.capability);
        if (isString(described)) {
            int found = key_defined(described);
            if (found >= KEY_MAX) code = found;  // not when it is a plain key's sequence
        }
        if (code) addResolved(code, key.keystroke);
        for (const char* form : key.forms) {
            if (form == nullptr) break;
            int found = key_defined(form);
            if (found >= KEY_MAX) {
                addResolved(found, key.keystroke);
            } else if (found == 0) {
                if (!code) code = nextPrivate++;
                if (define_key(form, code) == OK) addResolved(code, key.keystroke);
            }
        }
    }
    // A TERM that does not quite match the terminal (xterm inside tmux, a
    // console description on an emulator) leaves plain keys undescribed;
    // the common forms are taken where the description has nothing else.
    static const struct {
        const char* form;
        int code;
    } plainForms[] = {
        {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
        {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
        {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},
        {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
        {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
        {"\033[8~", KEY_END},    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
        {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},
        {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
        {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
        {"\033[14~", KEY_F(4)},  {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},
        {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},
        {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
        {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},  {"\033[21~", KEY_F(10)},
        {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)}, {"\033OM", KEY_ENTER},
        {"\033[Z", KEY_BTAB},
    };
    for (const auto& plain : plainForms)
        if (key_defined(plain.form) == 0) define_key(plain.form, plain.code);

    static const char* const finals[] = {"A", "B", "C", "D", "H", "F", "P", "Q", "R", "S"};
    static const int tildeKeys[] = {2, 3, 5, 6, 15, 17, 18, 19, 20, 21, 23, 24};
    char form[16];
    for (int modifier = 2; modifier <= 8; ++modifier) {
        for (const char* last : finals) {
            std::snprintf(form, sizeof form, "\033[1;%d%s", modifier, last);
            if (key_defined(form) == 0) define_key(form, ignoredKeyCode);
        }
        for (int number : tildeKeys) {
            std::snprintf(form, sizeof form, "\033[%d;%d~", number, modifier);
            if (key_defined(form) == 0) define_key(form, ignoredKeyCode);
        }
    }
}

bool setupMouse() {
    const char* options = std::getenv("PELDRA");
    if (options && std::strstr(options, "NOMOUSE")) return false;
    mmask_t wanted = BUTTON1_PRESSED | BUTTON4_PRESSED;
#ifdef BUTTON5_PRESSED
    wanted |= BUTTON5_PRESSED;
#endif
    if (mousemask(wanted, nullptr) == 0) return false;
    mouseinterval(0);  // report presses at once rather than waiting to make clicks
    return true;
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

bool terminalBelowMinimum() {
    return COLS < minimumColumns || LINES < minimumRows;
}

void ensureDisplay() {
    if (screen) return;
    if (exitListRan) {
        // Something drawing from a later exit handler gets cells, not the terminal.
        if (!video::state().configured) video::configure(video::Config());
        return;
    }
    std::setlocale(LC_ALL, "");
    if (!isatty(STDIN_FILENO)) startFailure("standard input is not a terminal");
    if (!isatty(STDOUT_FILENO)) startFailure("standard output is not a terminal");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') startFailure("TERM is not set");
    if (!std::getenv("LINES") && !std::getenv("COLUMNS")) {
        struct winsize size {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
            (size.ws_col < minimumColumns || size.ws_row < minimumRows))
            tooSmallAtStart(size.ws_col, size.ws_row);
    }

    // Ours before newterm, so that ncurses leaves SIGTERM to us.
    installTerminateSignals();
    registerExitList();
    if (tcgetattr(STDIN_FILENO, &savedModes) == 0) haveSavedModes = 1;
    std::fflush(stdout);
    screen = newterm(term, stdout, stdin);
    if (screen == nullptr) {
        // TERM comes from outside: its control bytes are shown, not sent.
        char visible[256];
        size_t n = 0;
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(term);
             *p && n + 5 < sizeof visible; ++p) {
            if (*p < 0x20 || *p == 0x7F)
                n += static_cast<size_t>(std::snprintf(visible + n, 5, "\\x%02x", *p));
            else
                visible[n++] = static_cast<char>(*p);
        }
        visible[n] = 0;
        startFailure("unknown terminal type '%s'", visible);
    }
    set_term(screen);
    displayActive = 1;
    if (terminalBelowMinimum()) tooSmallAtStart(COLS, LINES);

    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, TRUE);
    setupColors();
    setupGlyphs();
    try {
        resolveModifiedKeys();
        bool mouse = setupMouse();
        captureCrashSequence(mouse);
        installCrashHandlers();

        video::Config config;
        config.mode = 3;
        config.columns = std::min(COLS, maxColumns);
        config.rows = std::min(LINES, maxRows);
        config.startAttribute = 0x07;
        video::configure(config);
        shown.assign(static_cast<size_t>(std::max(LINES, 0)) * std::max(COLS, 0), unknownCell);
    } catch (const std::bad_alloc&) {
        endDisplay();
        std::fputs("peldra: Insufficient memory\n", stderr);
        std::exit(1);
    }
    invalidateShown();
    cursorShown = -1;
}

// ---------------------------------------------------------------------------
// Presenter.

short pairFor(int foreground, int background) {
    short& pair = pairs[foreground][background];
    if (pair == 0) {
        if (nextPair < COLOR_PAIRS && init_pair(nextPair, static_cast<short>(foreground),
                                                static_cast<short>(background)) == OK)
            pair = nextPair++;
        else
            pair = -1;
    }
    return pair;
}

const Look& lookFor(uint8_t attribute) {
    Look& look = looks[attribute];
    if (look.ready) return look;
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    short pair = -1;
    attr_t attrs = A_NORMAL;
    if (colorMode == ColorMode::full) {
        int fg = map::pcToAnsiColor(foreground);
        if (foreground == 0 && background == 0) fg = 8;  // dark grey: black on black stays readable
        pair = pairFor(fg, map::pcToAnsiColor(background));
    } else if (colorMode == ColorMode::eight) {
        int fg = map::pcToAnsiColor(foreground & 7);
        if (foreground == 0 && background == 0) fg = 7;
        if (foreground & 8) attrs = A_BOLD;
        pair = pairFor(fg, map::pcToAnsiColor(background & 7));
    }
    if (pair < 0) {
        // Monochrome, or no colour pair left: the highlight bar and the
        // bright text must still show.
        pair = 0;
        attrs = (background ? A_REVERSE : A_NORMAL) | ((foreground & 8) ? A_BOLD : A_NORMAL);
    }
    look.attrs = attrs;
    look.pair = pair;
    look.ready = true;
    return look;
}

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

void present() {
    if (!displayActive) return;
    if (tooSmall) {
        showTooSmall();
        return;
    }
    if (shownColumns != COLS || shown.size() != static_cast<size_t>(LINES) * COLS)
        invalidateShown();
    const video::State& s = video::state();
    int stride = std::max(shownColumns, 1);
    int rows = std::min({s.rows, LINES, static_cast<int>(shown.size() / stride)});
    int columns = std::min({s.columns, COLS, stride});
    for (int r = 0; r < rows; ++r) {
        const uint16_t* cells = s.cells.data() + static_cast<size_t>(r) * s.columns;
        uint32_t* seen = shown.data() + static_cast<size_t>(r) * stride;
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

// ---------------------------------------------------------------------------
// Keys.

void push(uint16_t code, int row = 0, int column = 0) {
    if (tooSmall || queue.size() >= queueLimit) return;
    try {
        queue.push_back({code, row, column});
    } catch (const std::bad_alloc&) {
        // out of memory: the key is lost, as on a full keyboard buffer
    }
}

// After an ERR from ncurses: true when the terminal is gone (end of input,
// hang-up, I/O error) rather than the wait having timed out.
bool terminalLost() {
    if (errno == EIO || errno == ENXIO || errno == EBADF) return true;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return false;
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    int pending = 0;
    return (input.revents & POLLIN) && ioctl(STDIN_FILENO, FIONREAD, &pending) == 0 && pending == 0;
}

void onResize() {
    invalidateShown();
    if (terminalBelowMinimum()) {
        tooSmall = true;
        queue.clear();
        showTooSmall();
        return;
    }
    tooSmall = false;
    for (const Keystroke& key : queue)
        if (key.code == keyResize) return;
    push(keyResize);
}

void onMouse() {
    MEVENT event;
    if (getmouse(&event) != OK) return;
    if (event.bstate & BUTTON4_PRESSED) {
        for (int i = 0; i < 3; ++i) push(map::bios::up);
#ifdef BUTTON5_PRESSED
    } else if (event.bstate & BUTTON5_PRESSED) {
        for (int i = 0; i < 3; ++i) push(map::bios::down);
#endif
    } else if (event.bstate & BUTTON1_PRESSED) {
        push(keyMouseClick, event.y + 1, event.x + 1);
    }
}

int readInput(int waitMs, wint_t* input) {
    wtimeout(stdscr, waitMs);
    errno = 0;
    return wget_wch(stdscr, input);
}

void handleInput(int kind, wint_t input);

// ESC: whatever ncurses already holds behind it came within the escape delay.
void onEscape() {
    wint_t next;
    int kind = readInput(0, &next);
    if (kind == ERR) {
        push(keyEscape);
        return;
    }
    bool function = kind == KEY_CODE_YES;
    if (!(function && (next == KEY_RESIZE || next == KEY_MOUSE))) {
        int alternative = map::decodeKey(function, next, true, resolvedKeys);
        if (alternative >= 0) {
            push(static_cast<uint16_t>(alternative));
            return;
        }
    }
    push(keyEscape);
    handleInput(kind, next);
}

void handleInput(int kind, wint_t input) {
    bool function = kind == KEY_CODE_YES;
    if (function && input == KEY_RESIZE) return onResize();
    if (function && input == KEY_MOUSE) return onMouse();
    if (!function && input == keyEscape) return onEscape();
    int key = map::decodeKey(function, input, false, resolvedKeys);
    if (key == map::repaintKey) return repaintAll();
    if (key >= 0) push(static_cast<uint16_t>(key));
}

// Takes one input from the terminal, waiting up to waitMs for it. False
// when none came.
long monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

// Waits that end at once, again and again, mean input that is gone even
// when nothing else says so.
int earlyEndsInARow = 0;
constexpr int earlyEndsForLost = 100;

bool pumpInput(int waitMs) {
    wint_t input;
    long started = waitMs > 0 ? monotonicNs() : 0;
    int kind = readInput(waitMs, &input);
    if (kind == ERR) {
        bool early = waitMs > 0 && monotonicNs() - started < waitMs * 500000L;
        earlyEndsInARow = early ? earlyEndsInARow + 1 : 0;
        if (terminalLost() || earlyEndsInARow >= earlyEndsForLost) terminateSignal = SIGHUP;
        return false;
    }
    earlyEndsInARow = 0;
    handleInput(kind, input);
    return true;
}

void drainInput() {
    for (int i = 0; i < 256 && pumpInput(0); ++i) {
    }
}

void applyResize() {
    // Out of memory, video memory keeps its size (the program fits itself
    // to what detection then reports).
    try {
        video::resize(std::min(LINES, maxRows), std::min(COLS, maxColumns));
    } catch (const std::bad_alloc&) {
    }
    invalidateShown();
}

uint16_t take() {
    Keystroke key = queue.front();
    queue.pop_front();
    if (key.code == keyResize) applyResize();
    if (key.code == keyMouseClick) {
        clickRow = key.row;
        clickColumn = key.column;
    }
    return key.code;
}

// Waits for one byte of standard input, noticing the terminating signals.
// False at the end of input or on an error.
bool readByte(unsigned char* byte, const termios* restore) {
    for (;;) {
        if (terminateSignal) {
            if (restore) tcsetattr(STDIN_FILENO, TCSANOW, restore);
            checkTerminate();
        }
        pollfd input{STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, waitSliceMs);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0) return false;
        ssize_t n = read(STDIN_FILENO, byte, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n == 1;
    }
}

// Before the display exists: one key, raw, without ncurses.
uint16_t readKeyWithoutDisplay() {
    auto code = [](bool got, unsigned char byte) {
        if (!got) return keyEnter;
        int key = map::decodeKey(false, byte, false, {});
        return static_cast<uint16_t>(key >= 0 ? key : byte);
    };
    installTerminateSignals();
    unsigned char byte = 0;
    termios modes;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &modes) != 0) {
        bool got = readByte(&byte, nullptr);
        return code(got, byte);
    }

    termios keyModes = modes;
    keyModes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);  // Ctrl-C is a key, as later
    keyModes.c_cc[VMIN] = 1;
    keyModes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &keyModes);
    bool got = readByte(&byte, &modes);
    // The rest of an escape sequence or of a UTF-8 character is not a key.
    if (got) {
        unsigned char rest;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        while (poll(&input, 1, byte == 0x1B || byte >= 0x80 ? 25 : 0) > 0 &&
               read(STDIN_FILENO, &rest, 1) == 1) {
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    return code(got, byte);
}

// True at most every pollIntervalNs. No system call: the clock is read in
// user space.
bool pollDue() {
    long now = monotonicNs();
    if (lastPoll != 0 && now - lastPoll >= 0 && now - lastPoll < pollIntervalNs) return false;
    lastPoll = now;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Video.

void videoBios(VideoRegs& regs) {
    ensureDisplay();
    video::bios(regs);
}

uint16_t* videoMemory(uint16_t /*segment*/) {
    ensureDisplay();
    return video::state().cells.data();
}

// ---------------------------------------------------------------------------
// Keyboard.

uint16_t readKeystroke() {
    checkTerminate();
    if (terminating || exitListRan) return keyEscape;  // asked while ending: "cancel"
    if (!displayActive) return queue.empty() ? readKeyWithoutDisplay() : take();
    present();
    for (;;) {
        if (!tooSmall && !queue.empty()) return take();
        if (pumpInput(waitSliceMs)) {
            drainInput();
            if (queue.empty() || tooSmall) present();
        }
        checkTerminate();
    }
}

int keystrokeWaiting() {
    checkTerminate();
    if (terminating) return 0;
    if (displayActive && pollDue()) {
        present();
        drainInput();
        checkTerminate();
    }
    return !tooSmall && !queue.empty() ? 1 : 0;
}

int mouseRow() {
    return clickRow;
}
int mouseColumn() {
    return clickColumn;
}

// ---------------------------------------------------------------------------
// Process.

void installBreakHandling() {
    registerExitList();
    if (breakInstalled) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInterrupt);
    sigaction(SIGQUIT, &ignore, &savedQuit);
    breakInstalled = true;
}

void setTerminateHandler(void (*handler)()) {
    terminateHandler = handler;
    installTerminateSignals();
}

void setExitReport(const char* text) {
    registerExitList();
    std::snprintf(exitReport, sizeof exitReport, "%s", text ? text : "");
}

void exitProcess(int code) {
    std::exit(code);
}

}  // namespace platform
