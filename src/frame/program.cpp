#include "frame/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/index.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/find.h"
#include "ui/log.h"
#include "ui/screens.h"

bool indexFileIncomplete = false;

namespace {

// The start-up error report, repeated on standard error after the exit.
std::string errorReport;

// The file that takes a log's text when neither the log nor standard error
// can: PELDRA.RES in the log's directory.
std::string rescueFileBeside(const char* logPath) {
    std::string path(logPath);
    size_t cut = path.find_last_of("\\/:");
    path.erase(cut == std::string::npos ? 0 : cut + 1);
    return path + "PELDRA.RES";
}

// The exit's screen: the legend and the last row blank, the cursor at the
// start of the last row.
void tidyScreen() {
    clearWindow(legendWindow);
    fillCells(screenRows, 1, savedForeground, savedBackground, screenColumns, ' ');
    setCursor(screenRows, 1);
    showCursor(true);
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
        platform::setExitRescue(logStream->buffer, logStream->end,
                                rescueFileBeside(logFileName).c_str());
        tidyScreen();
        platform::exitProcess(1);
    }
    exitProgram();
}

}  // namespace

void criticalErrorHandler() {
    ioStatus = 21;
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
    previousSelectionDate[0] = 0;
    selectionDate[0] = 0;
    searchString[0] = 0;
    logStream = nullptr;
    errorReport.clear();
    detectDisplay();
    const char* option = platform::environment("PELDRA");
    if (option && std::strstr(option, "SNOW")) displayClass = Cga;
    fitWindows(screenRows);
}

void exitProgram() {
    closeLog();
    tidyScreen();
    if (!errorReport.empty()) platform::setExitReport(errorReport.c_str());
    platform::exitProcess(0);
}

void showFileError(int code, FileErrorKind kind) {
    static const char* const formats[] = {
        "Error reading data file %s", "Error reading index file %s", "Error writing index file %s"};
    const char* path = kind == DataRead ? dataFilePath : indexFilePath;
    if (kind == IndexWrite) deleteFile(indexFilePath);
    if (code == 3000) return;
    windowPrintf(listWindow, 6, 10, formats[kind], path);
    windowPrintf(listWindow, 8, 10, "%s", messageText(code));
    char line[256];
    std::snprintf(line, sizeof line, formats[kind], path);
    errorReport = std::string("peldra: ") + line + "\npeldra: " + messageText(code) + "\n";
}

void fatalFileError(int code, FileErrorKind kind) {
    showFileError(code, kind);
    exitProgram();
}

int runMainSequence(int argc, const char* const* argv) {
    installCriticalErrorHandler();
    installBreakHandler();
    resolveFileLocations(argc, argv);
    loadColorConfig();
    initialiseProgram();
    applyColors();
    loadDirectoryIndex();
    runDirectoryListScreen();
    return 0;
}
