/*
 * Ends one run and readies the process for the next, in two steps that must keep their order. The
 * release follows the chain heads, streams and recall lists to what they hold; the reset then
 * assigns starting values to the globals. The exit hook and the release share freeNodeChains, so
 * both give back the same two chains.
 */
#include "frame/state.h"

#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/log.h"

namespace {

// The directory chain and the installed file list.
void freeNodeChains() {
    freeDirectoryChain(&directoryHead);
    freeFileChain(&fileHead);
}

}  // namespace

void registerExitRelease() {
    closeLogAtExit = closeLog;
    freeNodesAtExit = freeNodeChains;
}

void releaseProgramState() {
    freeNodeChains();
    closeTextStream(&dataStream);
    if (closeTextStream(&logStream) != 0) discardTextStream(&logStream);
    freeStringChain(&dateRecall);
    freeStringChain(&findRecall);
    freeStringChain(&logRecall);
    freeStringChain(&directoryRecall);
    // A default ListView has no window, and refreshListView dereferences the window even for an
    // empty list, so initListView must run before either view is painted again.
    directoryView = ListView();
    fileView = ListView();
}

void resetProgramState() {
    statusCode = 0;
    ioStatus = 0;
    dataFilePath[0] = indexFilePath[0] = configFilePath[0] = 0;
    selectionDate[0] = previousSelectionDate[0] = 0;
    searchString[0] = directoryText[0] = 0;
    logFileName[0] = 0;
    directoryCount = fileCount = 0;
    colorConfig = defaultColorConfig();
    colorElementIndex = 0;
    fitWindows(25);
    screenResized = false;
    indexFileIncomplete = false;
    screenless = false;
    closeLogAtExit = nullptr;
    freeNodesAtExit = nullptr;
}
