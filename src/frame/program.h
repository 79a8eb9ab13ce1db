// The program frame: the main sequence, the console handlers and start-up
// initialisation. Everything that ends the program on its own goes through
// the exits (frame/exits.h).
#pragma once

#include "frame/exits.h"

// The main sequence: handlers, file locations, colours, display, index,
// then the directory list screen, which never returns.
int runMainSequence(int argc, const char* const* argv);

// Makes criticalErrorHandler the handler of device-level failures.
void installCriticalErrorHandler();
// Records status::deviceNotReady in ioStatus and lets the failing call return.
void criticalErrorHandler();
// Ctrl-Break and Ctrl-C have no effect while the program runs; the earlier
// handling is back when the process ends. Registers the restore once.
void installBreakHandler();
// Resets the shared state, gives the exits their part of the program state
// (registerExitRelease), detects the display, applies the "SNOW" option and
// fits the windows to the screen.
void initialiseProgram();
