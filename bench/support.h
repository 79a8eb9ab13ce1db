// What the benchmarks share: the catalogue they run on, the program's
// start-up state on the headless backend, shell commands for the baselines
// (wc, grep) and the process's resident memory.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/nodes.h"

namespace bench {

struct Catalogue {
    std::string hostPath;  // as given on the command line
    uint64_t bytes = 0;
    uint64_t lines = 0;  // from wc -l
};
extern Catalogue catalogue;

// Measured once, on the first index build of the process.
struct BuildMemory {
    bool measured = false;
    long growthKilobytes = 0;  // peak resident set during the build, less before it
    long directories = 0;
};
extern BuildMemory buildMemory;

// Sets dataFilePath and indexFilePath (the index beside the data file, named
// as the program names it by default: the data file's name, extension .X).
// False, with a reason, when the paths do not fit the program's fields.
bool setCataloguePaths(const std::string& hostPath, std::string* error);
// The headless screen as the start-up leaves it: display detected, windows
// fitted, colours applied.
void prepareScreen();
// The program's start-up step: loadDirectoryIndex. False, with the program's
// own report, when it ended the program instead.
bool loadIndex(std::string* error);
// releaseProgramState: the directory chain (the program never releases
// it), the installed file list and the data stream.
void releaseCatalogue();
// The first directory of the master chain, or null.
DirNode* firstDirectory();
long directoryTotal();

// Runs a shell command and returns what it printed; *childCpuSeconds gets
// the user and system time the command used. False when it could not run.
bool runCommand(const std::string& command, std::string* output, double* childCpuSeconds);
std::string shellQuoted(const std::string& text);

// From /proc/self/status; -1 when unknown.
long residentKilobytes();
long peakResidentKilobytes();
// Sets the peak back to the current resident size (Linux clear_refs 5).
bool resetPeakResident();

}  // namespace bench
