// peldra: a browser for the catalogue of a large file archive.
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/program.h"

namespace {

const char* const usage =
    "Usage: peldra [--help] [--version] [--] [DATAFILE [INDEXFILE [CONFIGFILE]]]\n"
    "\n"
    "Browse the catalogue DATAFILE (default FILCAT.IDX): its directories, their files,\n"
    "search, select by date, and collect entries in a log file.\n"
    "\n"
    "Files (each may also come from the environment):\n"
    "  DATAFILE    PELSRC   the catalogue, one comma-separated line per file\n"
    "  INDEXFILE   PELNDX   the directory index (default: the data file's name, .X)\n"
    "  CONFIGFILE  PELCFG   the colours (default: PELDRA.CON beside the index file)\n"
    "A path may begin with a logical name, NAME:rest, where NAME is an environment\n"
    "variable whose value replaces NAME: (paths are upper-cased; files are found\n"
    "whatever the case of their names).\n"
    "\n"
    "Environment: PELDRA=SNOW writes all output through the video BIOS path;\n"
    "PELDRA=NOMOUSE turns the mouse off; NO_COLOR renders without colour.\n"
    "\n"
    "Keys: arrows, PgUp, PgDn, Home, End, a letter to jump; ENTER opens a directory,\n"
    "ESC goes back; F1 help, F2 select by date, F5 find, F6 next, F7 write to the log,\n"
    "F8 close the log, F9 colours, F10 exit; Ctrl-PgUp/Ctrl-PgDn previous/next\n"
    "directory. Alternatives: Alt-1 ... Alt-9, Alt-0 for F1 ... F10; Alt-PgUp/Alt-PgDn\n"
    "or Alt-p/Alt-n for Ctrl-PgUp/Ctrl-PgDn; Alt-b/Alt-f for Ctrl-Left/Ctrl-Right\n"
    "(the colour screen's background). Ctrl-L repaints the screen.\n"
    "\n"
    "Exit status: 0 on exit (also after a data or index file error, which is shown),\n"
    "1 for a configuration file error, 2 when the terminal cannot be used.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> positional{argv[0]};
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
        } else if (options && std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (options && std::strcmp(argv[i], "--version") == 0) {
            std::puts("PELDRA 2.2");
            return 0;
        } else {
            positional.push_back(argv[i]);
        }
    }
    return runMainSequence(static_cast<int>(positional.size()), positional.data());
}
