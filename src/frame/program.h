// The program frame: the main sequence, the console handlers, start-up
// initialisation and the exits. Everything that ends the program on its own
// goes through exitProgram (code 0), except configuration errors (code 1).
#pragma once

#include <cstdint>

// Which file a start-up failure concerns.
enum FileErrorKind { DataRead = 0, IndexRead = 1, IndexWrite = 2 };

// True while a newly created index file is not complete: a termination then
// deletes it. Written by the index file code.
extern bool indexFileIncomplete;

// True in the script modes (frame/scripts.h): the start-up shows nothing and
// asks nothing, and a start-up file error is printed on standard error and
// ends the process with scriptErrorStatus.
extern bool screenless;
extern int scriptErrorStatus;

// The main sequence: handlers, file locations, colours, display, index,
// then the directory list screen, which never returns.
int runMainSequence(int argc, const char* const* argv);

// Makes criticalErrorHandler the handler of device-level failures.
void installCriticalErrorHandler();
// Records 21 in ioStatus and lets the failing call return.
void criticalErrorHandler();
// Ctrl-Break and Ctrl-C have no effect while the program runs; the earlier
// handling is back when the process ends. Registers the restore once.
void installBreakHandler();
// Resets the shared state, detects the display, applies the "SNOW" option
// and fits the windows to the screen.
void initialiseProgram();
// Closes the log, blanks the legend and the bottom row, shows the cursor at
// the start of the last row and ends with exit code 0.
[[noreturn]] void exitProgram();
// Deletes the index file for IndexWrite; unless code is 3000, writes the two
// error lines at list rows 6 and 8, column 10.
void showFileError(int code, FileErrorKind kind);
// showFileError, then exitProgram.
[[noreturn]] void fatalFileError(int code, FileErrorKind kind);
