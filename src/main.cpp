// peldra: a browser for the catalogue of a large file archive.
#include <cstdio>
#include <cstring>

#include "frame/exits.h"
#include "frame/program.h"
#include "frame/scripts.h"
#include "frame/title.h"

namespace {

// Printed with fputs, which takes the text literally, so a percent sign needs no doubling. The
// text is separate from the parsing: an option added to main or takeScriptOption shows up here
// only when its line is written too.
const char* const usage =
    "Usage: peldra [OPTION] [--] [DATAFILE [INDEXFILE [CONFIGFILE]]]\n"
    "       peldra --list [--tsv] [--select YYMMDD] [DATAFILE [INDEXFILE]]\n"
    "       peldra --find TEXT [--tsv] [--select YYMMDD] [DATAFILE [INDEXFILE]]\n"
    "       peldra --files DIRECTORY [--tsv] [--select YYMMDD]\n"
    "              [DATAFILE [INDEXFILE]]\n"
    "       peldra --check [DATAFILE]\n"
    "\n"
    "Browse the catalogue DATAFILE (default FILCAT.IDX): its directories, their\n"
    "files, search, select by date, and collect entries in a log file.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text\n"
    "  -V, --version  print the version\n"
    "  --charset=auto|utf-8|cp437\n"
    "                 show the catalogue as UTF-8 (in display cells) or code page\n"
    "                 437; auto: UTF-8 in a UTF-8 locale when a sample of the\n"
    "                 catalogue (its first 1 MiB, 15 pieces of the rest) is UTF-8\n"
    "  --             end the options: a data file may then begin with \"-\"\n"
    "\n"
    "Files (each may also come from the environment):\n"
    "  DATAFILE    PELSRC   the catalogue, one comma-separated line per file\n"
    "  INDEXFILE   PELNDX   the directory index (default: the data file's name, .X)\n"
    "  CONFIGFILE  PELCFG   the colours (default: PELDRA.CON beside the index file)\n"
    "A path may begin with a logical name, NAME:rest, where NAME is an environment\n"
    "variable whose value replaces NAME:. Files open as named; the screen shows\n"
    "their paths upper-cased and cut to 79 characters (names to 8.3).\n"
    "\n"
    "Environment: PELDRA=SNOW writes all output through the video BIOS path;\n"
    "PELDRA=NOMOUSE turns the mouse off; NO_COLOR renders without colour.\n"
    "\n"
    "Keys: arrows, PgUp, PgDn, Home, End, a letter to jump; ENTER opens a\n"
    "directory, ESC goes back; F1 help, F2 select by date, F3 go to a directory by\n"
    "name, F5 find, F6 next, F7 write to the log, F8 close the log, F9 colours,\n"
    "F10 exit; Ctrl-PgUp/Ctrl-PgDn previous/next directory. Alternatives: Alt-1 ...\n"
    "Alt-9, Alt-0 for F1 ... F10; Alt-PgUp/Alt-PgDn or Alt-p/Alt-n for\n"
    "Ctrl-PgUp/Ctrl-PgDn; Alt-b/Alt-f for Ctrl-Left/Ctrl-Right (the colour\n"
    "screen's background). Ctrl-L repaints the screen.\n"
    "\n"
    "Scripts (no terminal needed; output on standard output, LF line ends):\n"
    "  --list           the directory list: name, newest date, count, tab-separated\n"
    "  --find TEXT      every file line that F5 and F6 stop at, as the log holds it:\n"
    "                   directory, file line, empty line; exit 0 when one matched,\n"
    "                   1 when none did, 2 for an error\n"
    "  --files DIRECTORY\n"
    "                   the files of every directory of that name as the directory\n"
    "                   list shows it (A-Z in either case), as --find writes them;\n"
    "                   exit 0, 1 when there is none or none is selected, 2 for an\n"
    "                   error\n"
    "  --tsv            one line per entry, tab-separated (as --list always is); a\n"
    "                   file: directory, name, size, type, date, description; a tab,\n"
    "                   LF or CR inside a field as \\t, \\n, \\r\n"
    "  --select YYMMDD  with any of them: only files on or after the date (or its\n"
    "                   start; YYYY-MM-DD and YYYY-MM are taken too)\n"
    "  --check          what the program would cut or take apart, a line each with\n"
    "                   its line number, then a summary; the index is not touched;\n"
    "                   exit 0 when nothing was found, 1 when something was,\n"
    "                   2 for an error\n"
    "  e.g. peldra --find readme --select 95 files.txt; peldra --list | sort -k2\n"
    "\n"
    "Exit status: 0 on exit (F10, SIGTERM, SIGHUP, a declined index rewrite),\n"
    "1 after a data, index or configuration file error (reported on standard\n"
    "error), 2 for a usage error or a terminal that cannot be used.\n";

// An option this program does not know, or an argument beyond the files
// it takes: one line naming it, status 2.
int usageError(const char* argument, const char* what = "unknown option") {
    // The argument can be of any length, so the line is built in a bounded buffer. The closing
    // quote and the hint are added while printing, outside that buffer, so a long argument cannot
    // push them out.
    char line[512];
    std::snprintf(line, sizeof line, "peldra: %s '", what);
    appendVisible(line, sizeof line, argument);
    std::fprintf(stderr, "%s'; see peldra --help\n", line);
    // Returned rather than passed to an exit call, so main can end with it in a single return
    // statement.
    return exitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // The positional arguments, in order, after the program's name; the
    // first one beyond the three files.
    const char* positional[4] = {argv[0]};
    // Slot 0 holds the program's name, so count and positional have the shape of argc and argv: 1
    // means no file was named, 4 means all three were.
    int count = 1;
    const char* extra = nullptr;
    bool options = true;
    // One pass from left to right, in which the first help, version or faulty option decides the
    // result. "--help --bogus" prints the help, while "--bogus --help" is a usage error. Surplus
    // file names are merely remembered, so a later --help still wins over them.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (options && std::strcmp(argument, "--") == 0) {
            // The marker itself is not kept as a file name. From here on every argument is
            // positional, including a second "--" or a name such as "-h".
            options = false;
        } else if (options &&
                   (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
            std::fputs(usage, stdout);
            return exitSuccess;
        } else if (options &&
                   (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0)) {
            std::puts(programTitle);
            // This must come before the test for a leading dash, which would reject the script
            // options as unknown. The call may move i past an option's separate argument, so that
            // the argument of --find is not taken for a data file. After "--" the call is skipped
            // and the 0 sends the argument on to the positional branches.
            return exitSuccess;
        } else if (int taken = options ? takeScriptOption(argc, argv, &i) : 0; taken != 0) {
            // The message is already on standard error, so printing another here would report the
            // same mistake twice.
            if (taken < 0) return exitUsage;
        } else if (options && argument[0] == '-' && argument[1] != 0) {
            // A lone "-" does not get here: its second character is the closing zero, so it counts
            // as a file name, as does an empty argument.
            return usageError(argument);
        } else if (count < 4) {
            // The bound keeps the write inside the four slots: the last one stored is
            // positional[3], which raises count to 4.
            positional[count++] = argument;
        } else if (!extra) {
            // Later surplus arguments are dropped, so the message names the first one.
            extra = argument;
        }
    }
    // The script modes take two files: the data and the index file.
    if (scriptRequested() && count == 4) extra = positional[3];
    // For "--list a b c d" the loop leaves d in extra, and the line above replaces it with c, the
    // first argument that a script mode cannot take.
    if (extra) return usageError(extra, "extra argument");
    // Decided after the loop because a script option may follow the file names, as in "files.txt
    // --list". A --select or --tsv without a mode also goes this way, so that runScript can report
    // it instead of the full screen starting.
    if (scriptRequested()) return runScript(count, positional);
    return runMainSequence(count, positional);
}
