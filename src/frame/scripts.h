// The catalogue from scripts: the directory list (--list), every file line
// that Find would stop at (--find TEXT) or the files of one directory
// (--files DIRECTORY) as text on standard output, in the log's layout or one
// tab-separated line per entry (--tsv), under a date selection (--select
// YYMMDD), with the index the interactive start-up uses; or the catalogue's
// check (--check), without the index. No terminal is needed or touched.
#pragma once

#include <cstdio>

// Recognises the script options at argv[*at] (--list, --find TEXT,
// --files DIRECTORY, --tsv, --check, --select YYMMDD, --charset NAME, and the
// forms --find=TEXT, --files=DIRECTORY, --select=YYMMDD, --charset=NAME),
// moving *at past an option's argument. 1 when it was one of them, 0 when
// not, -1 after a usage error, which has been printed on standard error.
int takeScriptOption(int argc, const char* const* argv, int* at);
// Whether a script option was given. --select or --tsv without a mode is a
// usage error that runScript reports.
bool scriptRequested();
// Runs the requested mode on the files that the arguments (as for the
// interactive program) name. The exit status: --list 0, or 1 for a data or
// index file error; --find 0 when a line matched, 1 when none did, 2 for
// every error (as grep); --files as --find, 1 when no directory has the name
// or none of its files is selected; --check 0 when it found nothing to
// report, 1 when it did, 2 for every error; 2 for a usage error in all. An
// output that cannot be written is an error; a closed pipe (EPIPE) ends the
// mode at once with the error status and no message.
int runScript(int argc, const char* const* argv, std::FILE* out = stdout);
// Forgets the options taken (for the tests).
void resetScriptOptions();
