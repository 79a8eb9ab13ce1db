// The terminal backend's process side: what each signal gets, the exit
// list that hands the terminal back and reports what the program left to
// say, the terminate handler and the script modes' dispositions.
//
// Owns the signal table, the alternate stack a fault is handled on and the
// exit list's state (the report and the rescued log text).
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/common/mapping.h"
#include "platform/platform.h"
#include "platform/tty/tty_internal.h"

namespace platform {

namespace tty {

// ---------------------------------------------------------------------------
// Process state. The signal handlers touch only the sig_atomic_t flags, the
// input ring and, for a fatal signal, the sequences captured at start.

volatile sig_atomic_t terminateSignal = 0;  // SIGTERM or SIGHUP seen (SIGHUP: terminal lost)
bool terminating = false;                   // the terminate handler is running
bool exitListRan = false;                   // the terminal is not taken again after it

namespace {

void (*terminateHandler)() = nullptr;
bool exitListRegistered = false;
char exitReport[16384];     // fixed: reporting needs no memory when memory has run out
std::string rescueHeading;  // for standard error only
std::string rescueText;     // for standard error, else for the rescue file
std::string rescuePath;
bool breakInstalled = false;
struct sigaction savedInterrupt, savedQuit;
bool signalsInstalled = false;
alignas(16) char crashStack[64 * 1024];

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

bool isFault(int signal) {
    for (const SignalRule& rule : signalTable)
        if (rule.signal == signal) return rule.use == SignalUse::Fault;
    return false;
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

}  // namespace

bool ignoredAtStart(int signal) {
    struct sigaction previous {};
    sigaction(signal, nullptr, &previous);
    return !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN;
}

namespace {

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

}  // namespace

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

namespace {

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

// The text of a log that could not be written: on standard error after a
// line saying what it is, or where that cannot take it (the terminal is
// gone), appended to the rescue file.
void writeRescue() {
    if (rescueText.empty()) return;
    std::string text = rescueHeading.empty() ? "" : rescueHeading + "\n";
    for (char c : rescueText)
        if (c != '\r') text.push_back(c);
    if (writeAll(STDERR_FILENO, text.data(), text.size()) || rescuePath.empty()) return;
    int16_t handle = -1;
    if (appendHandle(rescuePath.c_str(), &handle) != 0) return;
    uint32_t done = 0;
    writeHandle(handle, rescueText.data(), static_cast<uint32_t>(rescueText.size()), &done);
    closeHandle(handle);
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

}  // namespace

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

}  // namespace tty

using namespace tty;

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
