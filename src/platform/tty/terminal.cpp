// The terminal backend: video memory shown through ncursesw, the terminal's
// bytes decoded into BIOS keystrokes as they arrive, the signals and the
// exit list.
//
// The display is set up by the first videoBios or videoMemory call. Until
// then nothing is written to the terminal, and readKeystroke reads one raw
// byte without ncurses.
//
// Keys: ncurses only draws. The terminal's bytes are read here, by the
// SIGIO handler the moment they arrive (as a PC's keyboard interrupt fills
// its buffer whatever the program is doing), each chunk with its arrival
// time, so that the decoder tells a chord from keys typed apart however
// late the program asks for them.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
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

#include "platform/common/key_decoder.h"
#include "platform/common/mapping.h"
#include "platform/common/terminal_map.h"
#include "platform/common/video_state.h"
#include "platform/platform.h"
#include "platform/tty/terminfo.h"
#include "platform/unicode.h"
#include "platform/video_bios.h"

namespace map = platform::termmap;

namespace platform {

namespace {

constexpr int maxColumns = 255;             // the BIOS reports the columns in AH
constexpr int maxRows = 256;                // and the last row in DL
constexpr int waitSliceMs = 100;            // a key wait looks at the signals this often
constexpr long pollIntervalNs = 100000000;  // keystrokeWaiting looks at the terminal this often
constexpr size_t queueLimit = 4096;
constexpr long defaultChordMs = 25;  // bytes this close together are one key (ESCDELAY)

long monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

// ---------------------------------------------------------------------------
// Process state. The signal handlers touch only the sig_atomic_t flags, the
// input ring and, for a fatal signal, the sequences captured at start.

volatile sig_atomic_t terminateSignal = 0;  // SIGTERM or SIGHUP seen (SIGHUP: terminal lost)
volatile sig_atomic_t resizeSignal = 0;     // SIGWINCH seen
volatile sig_atomic_t displayActive = 0;    // ncurses owns the terminal
void (*terminateHandler)() = nullptr;
bool terminating = false;  // the terminate handler is running
bool exitListRegistered = false;
bool exitListRan = false;   // the terminal is not taken again after it
char exitReport[16384];     // fixed: reporting needs no memory when memory has run out
std::string rescueHeading;  // for standard error only
std::string rescueText;     // for standard error, else for the rescue file
std::string rescuePath;
bool breakInstalled = false;
struct sigaction savedInterrupt, savedQuit;
bool signalsInstalled = false;

// Restoring the terminal from a fatal signal's handler: the terminal's own
// exit sequences and the modes from before ncurses started.
char crashSequence[512];
size_t crashLength = 0;
struct termios savedModes;
volatile sig_atomic_t haveSavedModes = 0;
alignas(16) char crashStack[64 * 1024];

// ---------------------------------------------------------------------------
// Display state.

SCREEN* screen = nullptr;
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
int cursorShown = -1;  // curs_set state last sent

// ---------------------------------------------------------------------------
// Keyboard state.

// The terminal's bytes as they arrived: written by the SIGIO handler (or by
// the main line with SIGIO blocked), read by the main line.
int inputFd = -1;
bool inputAsync = false;  // SIGIO reports arrivals; else the waits read
constexpr uint32_t ringSize = 8192;
char ringBytes[ringSize];
long ringTimes[ringSize];
std::atomic<uint32_t> ringHead{0};  // next byte written
std::atomic<uint32_t> ringTail{0};  // next byte read
volatile sig_atomic_t inputLost = 0;
static_assert(std::atomic<uint32_t>::is_always_lock_free);

keyin::KeyDecoder decoder;
bool typedUtf8 = false;  // setTypedUtf8: kept for the decoder the display sets up

struct Keystroke {
    uint16_t code;
    int row = 0, column = 0;  // of a click
};
std::deque<Keystroke> queue;
bool tooSmall = false;  // the terminal is below the minimum: no keys are delivered
int clickRow = 1, clickColumn = 1;
long lastPoll = 0;  // monotonic ns of keystrokeWaiting's last look, 0: never

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// ---------------------------------------------------------------------------
// Input: what the terminal sent, with the time it came.

// Reads what is there into the ring. Runs in the SIGIO handler, or in the
// main line with SIGIO blocked, never both at once.
void readArrivedInput() {
    if (inputFd < 0) return;
    for (int reads = 0; reads < 64; ++reads) {
        uint32_t head = ringHead.load(std::memory_order_relaxed);
        uint32_t space = ringSize - (head - ringTail.load(std::memory_order_acquire));
        if (space == 0) return;
        if (!inputAsync) {
            // A shared, blocking descriptor: read only what poll says is there.
            pollfd ready{inputFd, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) return;
            if (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                inputLost = 1;
                return;
            }
        }
        char chunk[512];
        ssize_t n = read(inputFd, chunk, std::min<uint32_t>(space, sizeof chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            inputLost = 1;  // end of input, hang-up or an I/O error
            return;
        }
        long now = monotonicNs();
        for (ssize_t i = 0; i < n; ++i) {
            ringBytes[(head + i) % ringSize] = chunk[i];
            ringTimes[(head + i) % ringSize] = now;
        }
        ringHead.store(head + static_cast<uint32_t>(n), std::memory_order_release);
        if (!inputAsync) return;
    }
}

void onInputSignal(int) {
    int saved = errno;
    readArrivedInput();
    errno = saved;
}

bool inputArrived() {
    return ringHead.load(std::memory_order_acquire) != ringTail.load(std::memory_order_relaxed);
}

// Blocks SIGIO while the main line reads the terminal itself; returns the
// mask to put back with unblockInputSignal.
sigset_t blockInputSignal() {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGIO);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    return old;
}

void unblockInputSignal(const sigset_t& old) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// ---------------------------------------------------------------------------
// Signals: what each one gets. Every signal whose default action ends the
// process is here (or is one of the real-time signals, which are Fatal).

enum class SignalUse {
    Break,       // Ctrl-C, Ctrl-\: ignored; the earlier disposition is back at exit
    EndLikeF10,  // the key wait runs the terminate handler (SIGHUP under nohup stays ignored)
    Ignore,      // the write that caused it reports the error instead
    Input,       // the terminal's bytes arrived
    Resize,      // the terminal changed size
    Fault,       // a crash: the terminal restored, then the default action
    Fatal,       // the same, unless it was ignored when the program started
};

struct SignalRule {
    int signal;
    SignalUse use;
};

constexpr SignalRule signalTable[] = {
    {SIGINT, SignalUse::Break},       {SIGQUIT, SignalUse::Break},
    {SIGTERM, SignalUse::EndLikeF10}, {SIGHUP, SignalUse::EndLikeF10},
    {SIGPIPE, SignalUse::Ignore},     {SIGXFSZ, SignalUse::Ignore},
    {SIGIO, SignalUse::Input},        {SIGWINCH, SignalUse::Resize},
    {SIGSEGV, SignalUse::Fault},      {SIGBUS, SignalUse::Fault},
    {SIGFPE, SignalUse::Fault},       {SIGILL, SignalUse::Fault},
    {SIGTRAP, SignalUse::Fault},      {SIGSYS, SignalUse::Fault},
    {SIGABRT, SignalUse::Fault},      {SIGUSR1, SignalUse::Fatal},
    {SIGUSR2, SignalUse::Fatal},      {SIGALRM, SignalUse::Fatal},
    {SIGVTALRM, SignalUse::Fatal},    {SIGPROF, SignalUse::Fatal},
    {SIGXCPU, SignalUse::Fatal},
#ifdef SIGSTKFLT
    {SIGSTKFLT, SignalUse::Fatal},
#endif
#ifdef SIGPWR
    {SIGPWR, SignalUse::Fatal},
#endif
};

void onTerminateSignal(int signal) {
    terminateSignal = signal;
}

void onResizeSignal(int) {
    resizeSignal = 1;
}

bool isFault(int signal) {
    for (const SignalRule& rule : signalTable)
        if (rule.signal == signal) return rule.use == SignalUse::Fault;
    return false;
}

// Puts the terminal back as it was; safe in a signal handler.
void restoreTerminalNow() {
    if (!displayActive) return;
    displayActive = 0;
    writeAll(STDOUT_FILENO, crashSequence, crashLength);
    if (haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    // A mapped data file cut short under a read: zeros in its place, the
    // read retried (the view's owner then reports the change).
    if (signal == SIGBUS && info && info->si_code > 0) {
        int saved = errno;
        bool rescued = rescueMappedFault(info->si_addr);
        errno = saved;
        if (rescued) return;
    }
    restoreTerminalNow();
    // The default action follows: a fault happens again on return, any other
    // signal is raised again.
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    sigaction(signal, &deflt, nullptr);
    if (!isFault(signal) || info == nullptr || info->si_code <= 0) raise(signal);
}

bool ignoredAtStart(int signal) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    return !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN;
}

void installSignal(int signal, SignalUse use) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    // The waits here have timeouts and look at the flags; nothing else sees EINTR.
    action.sa_flags = SA_RESTART;
    switch (use) {
        case SignalUse::Break:
            return;  // installBreakHandling, which keeps the earlier dispositions
        case SignalUse::EndLikeF10:
            // Started under nohup: a lost terminal is still noticed by the key wait.
            if (signal == SIGHUP && ignoredAtStart(signal)) return;
            action.sa_handler = onTerminateSignal;
            break;
        case SignalUse::Ignore:
            action.sa_handler = SIG_IGN;
            break;
        case SignalUse::Input:
            action.sa_handler = onInputSignal;
            break;
        case SignalUse::Resize:
            action.sa_handler = onResizeSignal;
            break;
        case SignalUse::Fatal:
            if (ignoredAtStart(signal)) return;
            [[fallthrough]];
        case SignalUse::Fault:
            action.sa_sigaction = onFatalSignal;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
            break;
    }
    sigaction(signal, &action, nullptr);
}

// Once, before ncurses starts, so that it leaves these signals to us.
void installSignals() {
    if (signalsInstalled) return;
    signalsInstalled = true;
    stack_t stack{};
    stack.ss_sp = crashStack;
    stack.ss_size = sizeof crashStack;
    sigaltstack(&stack, nullptr);
    for (const SignalRule& rule : signalTable) installSignal(rule.signal, rule.use);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        installSignal(signal, SignalUse::Fatal);
}

// The script modes have no terminal to restore and no key wait: of the
// table only the dispositions apply. Ignore stays; a signal that ends the
// program like F10 (and Ctrl-C, Ctrl-\, no keys there) ends the process as
// it would have, first deleting the file being written while it is not
// complete; the rest keep their default actions.
char partialFilePath[hostPathCapacity];
const std::atomic<bool>* partialFileIncomplete = nullptr;

void onScriptEndSignal(int signal) {
    if (partialFileIncomplete && partialFileIncomplete->load() && partialFilePath[0])
        unlink(partialFilePath);
    raise(signal);  // the default action, once the handler returns (SA_RESETHAND)
}

void installScriptSignal(int signal, SignalUse use) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (use) {
        case SignalUse::Ignore:
            action.sa_handler = SIG_IGN;
            break;
        case SignalUse::EndLikeF10:
        case SignalUse::Break:
            if (ignoredAtStart(signal)) return;
            action.sa_handler = onScriptEndSignal;
            action.sa_flags = SA_RESETHAND;
            break;
        default:
            return;
    }
    sigaction(signal, &action, nullptr);
}

// ---------------------------------------------------------------------------
// The exit list.

void present();

void endDisplay() {
    if (!displayActive) return;
    displayActive = 0;
    endwin();
    delscreen(screen);
    screen = nullptr;
}

// The text of a log that could not be written: on standard error after a
// line saying what it is, or where that cannot take it (the terminal is
// gone), appended to the rescue file.
void writeRescue() {
    if (rescueText.empty()) return;
    std::string text = rescueHeading.empty() ? "" : rescueHeading + "\n";
    for (char c : rescueText)
        if (c != '\r') text.push_back(c);
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (left == 0 || rescuePath.empty()) return;
    int16_t handle = -1;
    if (appendHandle(rescuePath.c_str(), &handle) != 0) return;
    uint32_t done = 0;
    writeHandle(handle, rescueText.data(), static_cast<uint32_t>(rescueText.size()), &done);
    closeHandle(handle);
}

// Stops reading the terminal, so that what is typed from now on is left to
// the shell.
void closeInput() {
    if (!inputAsync || inputFd < 0) return;
    sigset_t old = blockInputSignal();
    fcntl(inputFd, F_SETFL, fcntl(inputFd, F_GETFL) & ~O_ASYNC);
    close(inputFd);
    inputFd = -1;
    inputAsync = false;
    unblockInputSignal(old);
}

void runExitList() {
    exitListRan = true;
    closeInput();
    // What the exit left on the screen reaches the terminal before it is
    // handed back (without an alternate screen, it stays there).
    if (displayActive && !tooSmall) present();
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
    writeRescue();
}

void registerExitList() {
    if (exitListRegistered) return;
    exitListRegistered = true;
    std::atexit(runExitList);
}

// Runs the terminate handler once a terminating signal or a lost terminal
// has been seen. Called from the key waits only.
void checkTerminate() {
    if (inputLost && !terminateSignal) terminateSignal = SIGHUP;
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

bool isString(const char* s) {
    return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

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

void resetPairs() {
    for (Look& look : looks) look = Look();
    for (short& pair : pairOfCombination) pair = 0;
    for (int& combination : combinationOfPair) combination = -1;
}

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

// The decoder's table: the sequences the terminal description names first,
// then the common forms it may lack (a TERM that does not quite match the
// terminal, xterm inside tmux, a console description on an emulator).
void buildKeyTable() {
    static const struct {
        const char* capability;
        Key key;
    } described[] = {
        {"kcuu1", keys::Up},       {"kcud1", keys::Down},     {"kcub1", keys::Left},
        {"kcuf1", keys::Right},    {"khome", keys::Home},     {"kend", keys::End},
        {"kpp", keys::PgUp},       {"knp", keys::PgDn},       {"kich1", keys::Ins},
        {"kdch1", keys::Del},      {"kent", keys::Enter},     {"kcbt", keys::ShiftTab},
        {"ka1", keys::Home},       {"ka3", keys::PgUp},       {"kb2", keys::Centre},
        {"kc1", keys::End},        {"kc3", keys::PgDn},       {"kfnd", keys::Home},
        {"kslt", keys::End},       {"kf1", keys::F1},         {"kf2", keys::F2},
        {"kf3", keys::F3},         {"kf4", keys::F4},         {"kf5", keys::F5},
        {"kf6", keys::F6},         {"kf7", keys::F7},         {"kf8", keys::F8},
        {"kf9", keys::F9},         {"kf10", keys::F10},       {"kf11", keys::F11},
        {"kf12", keys::F12},       {"kLFT5", keys::CtrlLeft}, {"kRIT5", keys::CtrlRight},
        {"kNXT5", keys::CtrlPgDn}, {"kPRV5", keys::CtrlPgUp}, {"kHOM5", keys::CtrlHome},
        {"kEND5", keys::CtrlEnd},  {"kNXT3", keys::CtrlPgDn}, {"kPRV3", keys::CtrlPgUp},
    };
    decoder = keyin::KeyDecoder();
    for (const auto& d : described) {
        const char* bytes = tigetstr(d.capability);
        if (isString(bytes)) keyin::addSequence(decoder, bytes, d.key);
    }
    keyin::addCommonSequences(decoder);

    long chordMs = defaultChordMs;
    if (const char* delay = std::getenv("ESCDELAY")) {
        char* end = nullptr;
        long ms = std::strtol(delay, &end, 10);
        if (end != delay && ms >= 0 && ms <= 10000) chordMs = ms;
    }
    decoder.chordNs = chordMs * 1000000L;
    decoder.utf8 = localeIsUtf8();
    decoder.typedUtf8 = typedUtf8;
    for (int b = 0x80; b < 0x100; ++b) {
        wint_t wide = btowc(b);
        decoder.highBytes[b - 0x80] = wide == WEOF ? -1 : static_cast<int32_t>(wide);
    }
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

// The terminal's bytes come through a descriptor of our own, so that its
// non-blocking and SIGIO modes are not the shell's; without one, standard
// input is read by the waits.
void openInput() {
    const char* device = ttyname(STDIN_FILENO);
    int fd = device ? open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd >= 0 && fcntl(fd, F_SETOWN, getpid()) == 0 &&
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_ASYNC | O_NONBLOCK) == 0) {
        inputFd = fd;
        inputAsync = true;
    } else {
        if (fd >= 0) close(fd);
        inputFd = STDIN_FILENO;
        inputAsync = false;
    }
    sigset_t old = blockInputSignal();
    readArrivedInput();  // what came before SIGIO was armed
    unblockInputSignal(old);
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

// ---------------------------------------------------------------------------
// Suspending: Ctrl-Z (a key, as the terminal is raw) or SIGTSTP from outside.
// The terminal is handed back as it was found, the process stops as a
// SIGTSTP's default action stops it, and when it is continued the terminal
// is taken again and video memory shown whole.

volatile sig_atomic_t suspendWanted = 0;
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

void setInputAsync(bool on) {
    if (!inputAsync) return;
    sigset_t old = blockInputSignal();
    int flags = fcntl(inputFd, F_GETFL);
    fcntl(inputFd, F_SETFL, on ? flags | O_ASYNC : flags & ~O_ASYNC);
    if (on) readArrivedInput();  // what came before SIGIO was armed again
    unblockInputSignal(old);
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

void checkSuspend() {
    if (suspendWanted) suspendNow();
}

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
        if (key.code == keys::Resize) return;
    push(keys::Resize);
}

void checkResize() {
    if (!resizeSignal) return;
    resizeSignal = 0;
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0)
        return;
    resizeterm(size.ws_row, size.ws_col);
    onResize();
}

void deliver(const keyin::Event& event) {
    switch (event.kind) {
        case keyin::EventKind::Key:
            push(event.key);
            break;
        case keyin::EventKind::Repaint:
            repaintAll();
            break;
        case keyin::EventKind::Suspend:
            suspendWanted = 1;  // after the keys typed before it are queued
            break;
        case keyin::EventKind::Click:
            push(keys::MouseClick, event.row, event.column);
            break;
        case keyin::EventKind::WheelUp:
            push(keys::WheelUp);
            break;
        case keyin::EventKind::WheelDown:
            push(keys::WheelDown);
            break;
    }
}

// Moves what arrived into the decoder and hands over the keys decided by now.
void pumpInput() {
    sigset_t old = blockInputSignal();
    readArrivedInput();  // what the handler has not taken (or, without SIGIO, all of it)
    uint32_t head = ringHead.load(std::memory_order_acquire);
    uint32_t tail = ringTail.load(std::memory_order_relaxed);
    while (tail != head) {
        uint32_t from = tail;
        long at = ringTimes[from % ringSize];
        // The bytes of one read, in pieces of a fixed buffer (the decoder
        // joins pieces with the same arrival time).
        char chunk[256];
        size_t length = 0;
        while (tail != head && ringTimes[tail % ringSize] == at) {
            chunk[length++] = ringBytes[tail++ % ringSize];
            if (length == sizeof chunk) {
                keyin::addBytes(decoder, chunk, length, at);
                length = 0;
            }
        }
        if (length) keyin::addBytes(decoder, chunk, length, at);
    }
    ringTail.store(tail, std::memory_order_release);
    unblockInputSignal(old);
    static std::vector<keyin::Event> events;
    events.clear();
    try {
        keyin::decodeKeys(decoder, monotonicNs(), events);
    } catch (const std::bad_alloc&) {
        // out of memory: what was decided before is delivered, the rest is lost
    }
    for (const keyin::Event& event : events) deliver(event);
    checkResize();
}

// Waits up to waitMs for the terminal's next bytes (or a signal).
void waitForInput(int waitMs) {
    long due = keyin::decisionDue(decoder);
    if (due >= 0) {
        long left = (due - monotonicNs()) / 1000000 + 1;
        waitMs = static_cast<int>(std::clamp<long>(left, 0, waitMs));
    }
    sigset_t old = blockInputSignal();
    if (inputArrived() || resizeSignal || terminateSignal || suspendWanted) {
        unblockInputSignal(old);
        return;
    }
    pollfd ready{inputFd, POLLIN, 0};
    timespec timeout{waitMs / 1000, (waitMs % 1000) * 1000000L};
    // SIGIO is let through only while waiting, so that no arrival is missed.
    int n = ppoll(&ready, 1, &timeout, &old);
    if (n > 0 && (ready.revents & (POLLHUP | POLLERR | POLLNVAL))) inputLost = 1;
    unblockInputSignal(old);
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
    if (key.code == keys::Resize) applyResize();
    if (key.code == keys::MouseClick) {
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
    auto code = [](bool got, unsigned char byte) -> uint16_t {
        if (!got || byte == '\r' || byte == '\n') return keys::Enter;
        if (byte == 0x7F || byte == 0x08) return keys::Backspace;
        return byte;
    };
    installSignals();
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
    if (terminating || exitListRan) return keys::Esc;  // asked while ending: "cancel"
    if (!displayActive) return queue.empty() ? readKeyWithoutDisplay() : take();
    present();
    for (;;) {
        pumpInput();
        checkSuspend();
        checkTerminate();
        if (!tooSmall && !queue.empty()) return take();
        if (tooSmall) present();
        waitForInput(waitSliceMs);
    }
}

int keystrokeWaiting() {
    checkTerminate();
    if (terminating) return 0;
    if (displayActive) {
        bool due = pollDue();
        if (due) present();
        // Without SIGIO the terminal is read here, at every test, so that the
        // bytes still get arrival times close to the truth.
        if (due || !inputAsync || inputArrived() || resizeSignal || !decoder.pending.empty())
            pumpInput();
        checkSuspend();
        checkTerminate();
    }
    return !tooSmall && !queue.empty() ? 1 : 0;
}

void setTypedUtf8(bool utf8) {
    typedUtf8 = utf8;
    decoder.typedUtf8 = utf8;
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
    installSignals();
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
    installSignals();
}

void setExitReport(const char* text) {
    registerExitList();
    std::snprintf(exitReport, sizeof exitReport, "%s", text ? text : "");
}

void setExitRescue(const char* heading, const char* text, size_t length, const char* path) {
    registerExitList();
    rescueHeading = heading ? heading : "";
    rescueText.assign(text ? text : "", text ? length : 0);
    rescuePath = path ? path : "";
}

void installScriptSignals(const char* partialPath, const std::atomic<bool>* incomplete) {
    hostPath(partialPath, partialFilePath, sizeof partialFilePath);
    partialFileIncomplete = incomplete;
    for (const SignalRule& rule : signalTable) installScriptSignal(rule.signal, rule.use);
}

void exitProcess(int code) {
    std::exit(code);
}

}  // namespace platform
