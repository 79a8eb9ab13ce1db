// The terminal backend's set-up: the display is set up by the first
// videoBios or videoMemory call, refusing with one line on standard error
// what cannot show the screen. Until then nothing is written to the
// terminal, and readKeystroke reads one raw byte without ncurses. Also the
// hand-back: at exit, from a fatal signal's handler, and around a suspend.
//
// Owns the ncurses screen, whether it has the terminal, the sequences and
// modes that restore the terminal from a signal handler, and the suspend.
#include <curses.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/common/video_state.h"
#include "platform/platform.h"
#include "platform/tty/terminfo.h"
#include "platform/tty/tty_internal.h"
#include "platform/video_bios.h"

namespace platform {

namespace tty {

volatile sig_atomic_t displayActive = 0;  // ncurses owns the terminal

namespace {

SCREEN* screen = nullptr;

// Restoring the terminal from a fatal signal's handler: the terminal's own
// exit sequences and the modes from before ncurses started.
char crashSequence[512];
size_t crashLength = 0;
struct termios savedModes;
volatile sig_atomic_t haveSavedModes = 0;

}  // namespace

bool writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Puts the terminal back as it was; safe in a signal handler.
void restoreTerminalNow() {
    if (!displayActive) return;
    displayActive = 0;
    writeAll(STDOUT_FILENO, crashSequence, crashLength);
    if (haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

namespace {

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

// TERM comes from outside: its control bytes are shown, not sent.
const char* visibleTerm(const char* term) {
    static char visible[256];
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(term);
         *p && n + 5 < sizeof visible; ++p) {
        if (*p < 0x20 || *p == 0x7F)
            n += static_cast<size_t>(std::snprintf(visible + n, 5, "\\x%02x", *p));
        else
            visible[n++] = static_cast<char>(*p);
    }
    visible[n] = 0;
    return visible;
}

[[noreturn]] void tooSmallAtStart(int columns, int rows) {
    startFailure("the terminal is %dx%d; at least %dx%d is needed", columns, rows, minimumColumns,
                 minimumRows);
}

}  // namespace

bool isString(const char* s) {
    return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

namespace {

// Appends a terminfo string without its padding ("$<...>") to the crash sequence.
void appendCrashSequence(const char* text) {
    if (!isString(text)) return;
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
        if (isString(xm))
            appendCrashSequence(tiparm(xm, 0));
        else
            appendCrashSequence("\033[?1000l");
    }
    appendCrashSequence(tigetstr("rmkx"));
    appendCrashSequence(tigetstr("rmcup"));
}

bool setupMouse() {
    const char* options = std::getenv("PELDRA");
    if (options && std::strstr(options, "NOMOUSE")) return false;
    mmask_t wanted = BUTTON1_PRESSED | BUTTON4_PRESSED;
#ifdef BUTTON5_PRESSED
    wanted |= BUTTON5_PRESSED;
#endif
    return mousemask(wanted, nullptr) != 0;
}

}  // namespace

bool terminalBelowMinimum() {
    return COLS < minimumColumns || LINES < minimumRows;
}

namespace {

// Refuses, with one line on standard error, what cannot show the screen.
void refuseUnusableTerminal(const char* term) {
    if (!isatty(STDIN_FILENO)) startFailure("standard input is not a terminal");
    if (!isatty(STDOUT_FILENO)) startFailure("standard output is not a terminal");
    if (term == nullptr || *term == '\0') startFailure("TERM is not set");
    switch (terminfo::checkTerminalType(term, STDOUT_FILENO)) {
        case terminfo::TerminalType::Unknown:
            startFailure("unknown terminal type '%s'", visibleTerm(term));
        case terminfo::TerminalType::Dumb:
            startFailure("the terminal type '%s' cannot position the cursor", visibleTerm(term));
        case terminfo::TerminalType::Usable:
            break;
    }
    if (!std::getenv("LINES") && !std::getenv("COLUMNS")) {
        struct winsize size {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
            (size.ws_col < minimumColumns || size.ws_row < minimumRows))
            tooSmallAtStart(size.ws_col, size.ws_row);
    }
}

void openScreen(const char* term) {
    if (tcgetattr(STDIN_FILENO, &savedModes) == 0) haveSavedModes = 1;
    std::fflush(stdout);
    screen = newterm(term, stdout, stdin);
    if (screen == nullptr) startFailure("unknown terminal type '%s'", visibleTerm(term));
    set_term(screen);
    displayActive = 1;
    if (terminalBelowMinimum()) tooSmallAtStart(COLS, LINES);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // the keys send what the description names
    meta(stdscr, TRUE);
    typeahead(-1);  // draw in full even when keys are waiting
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    idlok(stdscr, TRUE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Handing the terminal back: at exit, and before a start-up failure's line.

void endDisplay() {
    if (!displayActive) return;
    displayActive = 0;
    endwin();
    delscreen(screen);
    screen = nullptr;
}

// ---------------------------------------------------------------------------
// Suspending: Ctrl-Z (a key, as the terminal is raw) or SIGTSTP from outside.
// The terminal is handed back as it was found, the process stops as a
// SIGTSTP's default action stops it, and when it is continued the terminal
// is taken again and video memory shown whole.

volatile sig_atomic_t suspendWanted = 0;

namespace {

bool suspendInstalled = false;
bool suspendIgnored = false;  // SIGTSTP was ignored at start: no job control to come back to

void onSuspendSignal(int) {
    suspendWanted = 1;
}

// Before newterm, so that ncurses leaves SIGTSTP to us.
void installSuspend() {
    if (suspendInstalled) return;
    suspendInstalled = true;
    suspendIgnored = ignoredAtStart(SIGTSTP);
    if (suspendIgnored) return;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = onSuspendSignal;
    sigaction(SIGTSTP, &action, nullptr);
}

void suspendNow() {
    suspendWanted = 0;
    if (!displayActive || suspendIgnored || terminating || exitListRan) return;
    setInputAsync(false);  // nothing is read while the shell has the terminal
    endwin();              // the modes from before, the mouse off, the normal screen
    displayActive = 0;     // a fatal signal while stopped finds the terminal restored
    struct sigaction ours, deflt{};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(SIGTSTP, &deflt, &ours);
    sigset_t stop, old;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, &old);
    kill(0, SIGTSTP);  // the whole job stops, as when the terminal sends the signal itself
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    suspendWanted = 0;

    // Continued.
    displayActive = 1;
    setInputAsync(true);
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
        (size.ws_col != COLS || size.ws_row != LINES))
        resizeSignal = 1;  // it changed while the shell had it
    cursorShown = -1;
    invalidateShown();
    present();  // takes the terminal again (ncurses leaves shell mode at the next update)
}

}  // namespace

void checkSuspend() {
    if (suspendWanted) suspendNow();
}

namespace {

void ensureDisplay() {
    if (screen) return;
    if (exitListRan) {
        // Something drawing from a later exit handler gets cells, not the terminal.
        if (!video::state().configured) video::configure(video::Config());
        return;
    }
    std::setlocale(LC_ALL, "");
    const char* term = std::getenv("TERM");
    refuseUnusableTerminal(term);
    installSignals();  // before newterm, so that ncurses leaves them to us
    installSuspend();
    registerExitList();
    openScreen(term);
    try {
        setupColors();
        setupGlyphs();
        buildKeyTable();
        captureCrashSequence(setupMouse());
        openInput();

        video::Config config;
        config.mode = videobios::colorTextMode;
        config.columns = std::min(COLS, maxColumns);
        config.rows = std::min(LINES, maxRows);
        config.startAttribute = 0x07;
        video::configure(config);
        allocateShown();
    } catch (const std::bad_alloc&) {
        endDisplay();
        std::fputs("peldra: Insufficient memory\n", stderr);
        std::exit(1);
    }
    invalidateShown();
    cursorShown = -1;
}

}  // namespace

}  // namespace tty

using namespace tty;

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

}  // namespace platform
