#include "frame/program.h"

#include <cstring>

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

namespace {

bool breakRestoreUnregistered = true;

// SIGTERM, SIGHUP or a lost terminal: end like F10, and never leave an
// index file behind that the interrupted build had not finished.
void terminate() {
    if (indexFileIncomplete) deleteFile(indexFilePath);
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
    forgetFileError();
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
