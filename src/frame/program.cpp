#include "frame/program.h"

#include <cstring>

#include "catalogue/index.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/state.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/log.h"
#include "ui/screens.h"

namespace {

// The file that takes a log's text when neither the log nor standard error
// can: PELDRA.RES in the log's directory. Built in a buffer of its own, so
// that it needs no memory at the exit.
const char* rescueFileBeside(const char* logPath) {
    static char path[pathCapacity + sizeof "PELDRA.RES"];
    size_t cut = std::strlen(logPath);
    while (cut > 0 && !std::strchr("\\/:", logPath[cut - 1])) --cut;
    std::memcpy(path, logPath, cut);
    std::strcpy(path + cut, "PELDRA.RES");
    return path;
}

// The line before the rescued text on standard error, naming the log.
const char* rescueHeading(const char* logPath) {
    static char heading[sizeof "peldra: Log entries that could not be written to :" +
                        4 * pathCapacity] = "peldra: Log entries that could not be written to ";
    appendVisible(heading, sizeof heading - 1, logPath);
    std::strcat(heading, ":");
    return heading;
}

// SIGTERM, SIGHUP or a lost terminal: end like F10, and never leave an
// index file behind that the interrupted build had not finished. A log
// whose text cannot be written out is not dropped: the text goes to
// standard error (or the rescue file) after the terminal is restored, and
// the exit status says that the log is incomplete.
void endOnSignal() {
    if (indexFileIncomplete) deleteFile(indexFilePath);
    closeLog();
    if (logStream) {
        platform::setExitRescue(rescueHeading(logFileName), logStream->buffer, logStream->end,
                                rescueFileBeside(logFileName));
        tidyExitScreen();
        platform::exitProcess(exitFailure);
    }
    exitProgram();
}

}  // namespace

void criticalErrorHandler() {
    ioStatus = status::deviceNotReady;
}

void installCriticalErrorHandler() {
    platform::setCriticalErrorHandler(criticalErrorHandler);
}

void installBreakHandler() {
    platform::installBreakHandling();  // once per process: the layer keeps the earlier dispositions
    platform::setTerminateHandler(endOnSignal);
}

void initialiseProgram() {
    dateRecall = nullptr;
    findRecall = nullptr;
    directoryRecall = nullptr;
    previousSelectionDate[0] = 0;
    selectionDate[0] = 0;
    searchString[0] = 0;
    directoryText[0] = 0;
    logStream = nullptr;
    forgetFileError();
    registerExitRelease();
    detectDisplay();
    const char* option = platform::environment("PELDRA");
    if (option && std::strstr(option, "SNOW")) displayClass = Cga;
    fitWindows(screenRows);
}

int runMainSequence(int argc, const char* const* argv) {
    installCriticalErrorHandler();
    installBreakHandler();
    resolveFileLocations(argc, argv);
    int code = 0;
    FileErrorKind kind = DataRead;
    if (!locationsUsable(&code, &kind)) refuseAtStart(code, kind);
    loadColorConfig();
    initialiseProgram();
    applyColors();
    loadDirectoryIndex();
    runDirectoryListScreen();
    return 0;
}
