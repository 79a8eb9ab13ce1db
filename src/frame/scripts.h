// The catalogue from scripts: the directory list (--list) or every file line
// that Find would stop at (--find TEXT) as text on standard output, under a
// date selection (--select YYMMDD), with the index the interactive start-up
// uses; or the catalogue's check (--check), without the index. No terminal
// is needed or touched.
#pragma once

#include <cstdio>

// Recognises the script options at argv[*at] (--list, --find TEXT, --check,
// --select YYMMDD, and --find=TEXT, --select=YYMMDD), moving *at past an
// option's argument. 1 when it was one of them, 0 when not, -1 after a
// usage error, which has been printed on standard error.
int takeScriptOption(int argc, const char* const* argv, int* at);
// Whether --list, --find or --check was given. --select alone is a usage error that
// runScript reports.
bool scriptRequested();
// Runs the requested mode on the files that the arguments (as for the
// interactive program) name. The exit status: --list 0, or 1 for a data or
// index file error; --find 0 when a line matched, 1 when none did, 2 for
// every error (as grep); --check 0 when it found nothing to report, 1 when
// it did, 2 for every error; 2 for a usage error in all. An output that
// cannot be written is an error; a closed pipe (EPIPE) ends the mode at once
// with the error status and no message.
int runScript(int argc, const char* const* argv, std::FILE* out = stdout);
// Forgets the options taken (for the tests).
void resetScriptOptions();
