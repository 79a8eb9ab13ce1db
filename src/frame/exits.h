// The exits: the normal exit, and the report of a start-up file failure in
// the list window and, after the terminal is restored, on standard error.
// A leaf of the frame: the index file code and the screens end the program
// through it, and the main sequence drives them. What the exit gives back
// of the catalogue and the log reaches it through the program state
// (frame/state.h), never from those units themselves.
#pragma once

#include <atomic>
#include <cstddef>

#include "frame/locations.h"

// Exit statuses.
constexpr int exitSuccess = 0;  // F10, SIGTERM, SIGHUP, a declined rewrite, ESC in the build
constexpr int exitFailure = 1;  // a start-up file error, a configuration error
constexpr int exitUsage = 2;    // a usage error (and, from the terminal, an unusable one)

// True while a newly created index file is not complete: a termination then
// deletes it. Written by the index file code; read by the script modes'
// signal handler too.
extern std::atomic<bool> indexFileIncomplete;

// True in the script modes (frame/scripts.h): the start-up shows nothing and
// asks nothing, and a start-up file error is printed on standard error and
// ends the process with scriptErrorStatus. Written by the script modes.
extern bool screenless;
extern int scriptErrorStatus;

// The program state's part in the exit, set by the frame
// (registerExitRelease, frame/state.h); null: nothing to give back.
// closeLogAtExit closes the output log in exitProgram before the exit's
// screen; freeNodesAtExit frees the node chains in fatalFileError when
// memory has run out.
extern void (*closeLogAtExit)();
extern void (*freeNodesAtExit)();

// The exit's screen: the legend and the last row blank, the cursor shown at
// the start of the last row.
void tidyExitScreen();
// Closes the log, blanks the legend and the bottom row, shows the cursor at
// the start of the last row and ends with the code. The report of the last
// start-up failure, if one is pending, follows on standard error.
[[noreturn]] void exitProgram(int code = exitSuccess);
// Deletes the index file for IndexWrite; unless code is status::canceled,
// writes the two error lines at list rows 6 and 8, column 10, and keeps them
// as the report.
void showFileError(int code, FileErrorKind kind);
// showFileError, then exitProgram: status 1, or 0 after ESC
// (status::canceled). An index file whose build had not finished is deleted.
[[noreturn]] void fatalFileError(int code, FileErrorKind kind);
// The reported failure was dealt with (an index rewritten): no report, and
// no notice (a run gives one only once its index is made).
void forgetFileError();
// A failure found before the screen is set up: the report alone, status 1
// (in the script modes on standard error at once, with scriptErrorStatus).
[[noreturn]] void refuseAtStart(int code, FileErrorKind kind);

// A line for standard error that reports no failure: written at once in the
// script modes; in the full screen after the terminal is restored at the
// exit, before any report.
void noteOnStandardError(const char* line);
// Says on standard error where the index of the data file is kept (after
// moveIndexToCache, frame/locations.h).
void noteIndexInCache();

// Appends text to the zero-terminated buffer (capacity bytes in all) with
// every control byte written as \xHH, so that no path or argument can drive
// the terminal: the C0 bytes and DEL, the C1 bytes 0x80-0x9F that are not
// part of a well-formed UTF-8 sequence, and the UTF-8 forms of U+0080-U+009F.
// Other UTF-8 sequences stay as they are. What does not fit is cut (never
// inside a sequence).
void appendVisible(char* buffer, size_t capacity, const char* text);
