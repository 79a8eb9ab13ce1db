#include "frame/program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/index.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/log.h"
#include "ui/screens.h"

bool indexFileIncomplete = false;
bool screenless = false;
int scriptErrorStatus = 1;

namespace {

bool breakRestoreUnregistered = true;
// The start-up error report, repeated on standard error after the exit.
std::string errorReport;

// SIGTERM, SIGHUP or a lost terminal: end like F10, and never leave an
// index file behind that the interrupted build had not finished.
void terminate() {
    if (indexFileIncomplete) deleteFile(indexFilePath);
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
    if (breakRestoreUnregistered) {
        breakRestoreUnregistered = false;
        platform::installBreakHandling();
    }
    platform::setTerminateHandler(terminate);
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
    errorReport.clear();
    detectDisplay();
    const char* option = platform::environment("PELDRA");
    if (option && std::strstr(option, "SNOW")) displayClass = Cga;
    fitWindows(screenRows);
}

void exitProgram() {
    if (screenless) {
        std::fputs(errorReport.c_str(), stderr);
        std::fflush(stderr);
        platform::exitProcess(scriptErrorStatus);
    }
    closeLog();
    clearWindow(legendWindow);
    fillCells(screenRows, 1, savedForeground, savedBackground, screenColumns, ' ');
    setCursor(screenRows, 1);
    showCursor(true);
    if (!errorReport.empty()) platform::setExitReport(errorReport.c_str());
    platform::exitProcess(0);
}

void showFileError(int code, FileErrorKind kind) {
    static const char* const formats[] = {
        "Error reading data file %s", "Error reading index file %s", "Error writing index file %s"};
    const char* path = kind == DataRead ? dataFilePath : indexFilePath;
    if (kind == IndexWrite) deleteFile(indexFilePath);
    if (code == 3000) return;
    if (!screenless) {
        windowPrintf(listWindow, 6, 10, formats[kind], path);
        windowPrintf(listWindow, 8, 10, "%s", messageText(code));
    }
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
