// What the terminal backend's files share, by the file that owns it:
// process.cpp (signals, the exit list), terminal.cpp (taking the terminal
// and handing it back), present.cpp (cells to the screen) and input.cpp
// (the terminal's bytes, the keys and the resize).
#pragma once

#include <signal.h>

#include <cstddef>

namespace platform::tty {

constexpr int maxColumns = 255;  // the BIOS reports the columns in AH
constexpr int maxRows = 256;     // and the last row in DL

// process.cpp
extern volatile sig_atomic_t terminateSignal;  // SIGTERM or SIGHUP seen (SIGHUP: terminal lost)
extern bool terminating;                       // the terminate handler is running
extern bool exitListRan;                       // the terminal is not taken again after it
void installSignals();
void registerExitList();
void checkTerminate();
bool ignoredAtStart(int signal);

// terminal.cpp
extern volatile sig_atomic_t displayActive;  // ncurses owns the terminal
extern volatile sig_atomic_t suspendWanted;
bool isString(const char* s);
// Writes all of data unless the descriptor fails (an interrupted write goes
// on); true when it all went. Safe in a signal handler.
bool writeAll(int fd, const char* data, size_t length);
bool terminalBelowMinimum();
void restoreTerminalNow();
void endDisplay();
void checkSuspend();

// present.cpp
extern int cursorShown;  // curs_set state last sent
void setupColors();
void setupGlyphs();
void allocateShown();
void invalidateShown();
void present();
void repaintAll();
void showTooSmall();

// input.cpp
extern volatile sig_atomic_t resizeSignal;  // SIGWINCH seen
extern volatile sig_atomic_t inputLost;     // the terminal's input ended or failed
extern bool tooSmall;  // the terminal is below the minimum: no keys are delivered
void onInputSignal(int);
void onResizeSignal(int);
void buildKeyTable();
void openInput();
void closeInput();
void setInputAsync(bool on);

}  // namespace platform::tty
