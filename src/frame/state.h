// The program state as a whole. The exit gives back its part of it through
// the hooks that registerExitRelease sets; the rest is for a caller that
// runs the program more than once in one process (the tests, the
// benchmarks, the fuzz targets). The program itself never calls those:
// what it holds lives until the process ends.
#pragma once

// Gives the exits (frame/exits.h) what they release of the program state:
// the output log closed as F8 closes it, and the directory chain and the
// installed file list freed when memory has run out. Called by the start-up
// of the full screen and of the script modes.
void registerExitRelease();

// Frees what a run holds until its exit: the directory chain, the installed
// file list, the data stream, the log stream (closed; text it cannot write
// out is dropped) and the three recall lists; the two list views, which
// point into the chains, are emptied.
void releaseProgramState();
// Puts the globals that a run changes back to what a fresh process has: the
// status codes, the file locations, the date selection, the search string,
// the log file name, the list counts, the colours, the colour
// screen's element, the window rows for 25 screen rows, the resize and
// unfinished-index flags, and the exit's hooks (none until the next start
// registers them). Call it after releaseProgramState.
void resetProgramState();
