// The terminal backend's keyboard: ncurses only draws. The terminal's bytes
// are read here, by the SIGIO handler the moment they arrive (as a PC's
// keyboard interrupt fills its buffer whatever the program is doing), each
// chunk with its arrival time, so that the decoder tells a chord from keys
// typed apart however late the program asks for them. A resize reaches the
// program as a key.
//
// Owns the input ring, the decoder and its table, the queue of keystrokes,
// the last click and the resize and too-small state.
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <new>
#include <vector>

#include "platform/common/key_decoder.h"
#include "platform/common/video_state.h"
#include "platform/platform.h"
#include "platform/tty/tty_internal.h"
#include "platform/unicode.h"

namespace platform {

namespace tty {

// ---------------------------------------------------------------------------
// Keyboard state.

volatile sig_atomic_t resizeSignal = 0;  // SIGWINCH seen
volatile sig_atomic_t inputLost = 0;
bool tooSmall = false;  // the terminal is below the minimum: no keys are delivered

namespace {

constexpr int waitSliceMs = 100;            // a key wait looks at the signals this often
constexpr long pollIntervalNs = 100000000;  // keystrokeWaiting looks at the terminal this often
constexpr size_t queueLimit = 4096;
constexpr long defaultChordMs = 25;  // bytes this close together are one key (ESCDELAY)

long monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000L + now.tv_nsec;
}

// The terminal's bytes as they arrived: written by the SIGIO handler (or by
// the main line with SIGIO blocked), read by the main line.
int inputFd = -1;
bool inputAsync = false;  // SIGIO reports arrivals; else the waits read
constexpr uint32_t ringSize = 8192;
char ringBytes[ringSize];
long ringTimes[ringSize];
std::atomic<uint32_t> ringHead{0};  // next byte written
std::atomic<uint32_t> ringTail{0};  // next byte read
static_assert(std::atomic<uint32_t>::is_always_lock_free);

keyin::KeyDecoder decoder;
bool typedUtf8 = false;  // setTypedUtf8: kept for the decoder the display sets up

struct Keystroke {
    uint16_t code;
    int row = 0, column = 0;  // of a click
};
std::deque<Keystroke> queue;
int clickRow = 1, clickColumn = 1;
long lastPoll = 0;  // monotonic ns of keystrokeWaiting's last look, 0: never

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

}  // namespace

void onInputSignal(int) {
    int saved = errno;
    readArrivedInput();
    errno = saved;
}

namespace {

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

}  // namespace

// The resize: SIGWINCH sets the flag, the key pump (checkResize) asks the
// terminal for its size and queues keys::Resize, and taking that key
// (applyResize) fits video memory to it.
void onResizeSignal(int) {
    resizeSignal = 1;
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

void setInputAsync(bool on) {
    if (!inputAsync) return;
    sigset_t old = blockInputSignal();
    int flags = fcntl(inputFd, F_GETFL);
    fcntl(inputFd, F_SETFL, on ? flags | O_ASYNC : flags & ~O_ASYNC);
    if (on) readArrivedInput();  // what came before SIGIO was armed again
    unblockInputSignal(old);
}

namespace {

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

}  // namespace tty

using namespace tty;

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

}  // namespace platform
