/*
 * Drives the program's own start-up code without a terminal and measures what it costs. The paths
 * are set first, then the headless screen, and only then is the directory index loaded; the loaded
 * data stays in the program's globals until it is released. Exceptions from the headless backend
 * become a false return with a reason. Child processes are timed through getrusage, and memory is
 * read from Linux's /proc files.
 */
#include "support.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/state.h"
#include "listview/listview.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "ui/colors.h"

namespace bench {

Catalogue catalogue;
BuildMemory buildMemory;

bool setCataloguePaths(const std::string& hostPath, std::string* error) {
    // The program's own rules, as if the path were its first argument.
    const char* argv[] = {"peldra", hostPath.c_str()};
    // The count of 2 covers the program name and the path, as in a real argv.
    resolveFileLocations(2, argv);
    char upper[256];
    copyUpper(upper, sizeof upper, hostPath.c_str());
    char drive[3], directory[66], name[9], extension[5];
    splitPath(upper, drive, directory, name, extension);
    // dataFilePath holds what the program made of the path. If that differs from the upper-cased
    // original, the program would open some other name, so the path is refused.
    if (hostPath.size() > 79 || std::strcmp(upper, dataFilePath) != 0 ||
        std::strlen(directory) > 64) {
        *error =
            "the catalogue path " + hostPath +
            " does not fit the program's path fields (at most 79 characters, the directory part"
            " at most 64, an 8.3 file name); give a shorter or relative path";
        return false;
    }
    return true;
}

// The order matters: the backend is reset before the display is detected, and screenRows is read
// only after detection.
void prepareScreen() {
    platform::headless::reset();
    detectDisplay();
    fitWindows(screenRows);
    applyColors();
}

// An exit or an unanswered question arrives here as an exception. Nothing is released on failure.
bool loadIndex(std::string* error) {
    try {
        loadDirectoryIndex();
        return true;
    } catch (const platform::headless::ProgramExit& exit) {
        *error = "the program ended (code " + std::to_string(exit.code) +
                 "): " + platform::headless::exitReport();
    } catch (const platform::headless::KeysExhausted&) {
        *error = "the program asked a question (is the index file unusable?)";
    }
    return false;
}

DirNode* firstDirectory() {
    return directoryHead;
}

long directoryTotal() {
    return directoryTable.count;
}

void releaseCatalogue() {
    releaseProgramState();
}

// A single quote can't stand inside single quotes, so each one closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

namespace {

// Counts only children that have ended and been waited for, user and system time together.
double childCpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The colon must follow the name directly, so a longer field name with the same start doesn't
// match. stol skips the blanks before the number and stops at the unit.
long statusField(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::stol(line.substr(n + 1));
    return -1;
}

}  // namespace

// True means the shell ran and was waited for, not that the command succeeded: grep exits with 1
// when nothing matches. If popen fails, both results are left untouched.
bool runCommand(const std::string& command, std::string* output, double* childCpuSeconds) {
    double before = childCpu();
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    output->clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    // pclose waits for the child, and only then does its time show in childCpu.
    int status = pclose(pipe);
    *childCpuSeconds = childCpu() - before;
    return status != -1;
}

long residentKilobytes() {
    return statusField("VmRSS");
}
long peakResidentKilobytes() {
    return statusField("VmHWM");
}

bool resetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The stream is buffered, so without the flush a refused write would not show in the result.
    clear.flush();
    return static_cast<bool>(clear);
}

}  // namespace bench
