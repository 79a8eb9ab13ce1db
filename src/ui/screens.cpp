#include "ui/screens.h"

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "frame/program.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/find.h"
#include "ui/help.h"
#include "ui/log.h"

namespace {

const char* const directoryHeadings = "Directory name            Newest   Files";
const char* const directoryLegend = "F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit";
const char* const fileHeadings = "File name       Size  T  Date    Description";
const char* const fileLegend =
    "F1-Help  F2-Select  F5-Find  F6-Next  F7-Write  F8-Close  F9-Color  F10-Exit";

// Re-entry points of a list screen's loop.
enum Redraw { FullRedraw, ListRedraw, StatusAndKey };

void keepInWindow(ListView* list) {
    if (list->window && list->cursorRow > list->window->height) {
        list->cursorRow = list->window->height;
        list->redrawAll = true;
    }
    if (list->cursorRow < 1) list->cursorRow = 1;
}

// Set when F10 stayed for a log that could not be written out; any other
// key clears it.
bool exitRefused = false;

// F10: the log is closed first. When its text cannot be written out, the
// program stays and says why, so that the entries are not lost; an F10
// pressed right after that ends it all the same.
void exitKeepingLog() {
    if (logStream) {
        closeLog();
        if (logStream && !exitRefused) {
            exitRefused = true;
            return;
        }
    }
    exitProgram();
}

}  // namespace

void fitToTerminal() {
    screenResized = false;
    keepInWindow(&directoryView);
    keepInWindow(&fileView);
    applyColors();
}

bool clickListRow(ListView* list, int screenRow) {
    if (!list->current) return false;
    int row = screenRow - list->window->row + 1;
    if (row < 1 || row > list->window->height) return false;
    long move = row - list->cursorRow;
    if (move == 0) return true;
    // Only rows that show a node can be clicked.
    Node* p = list->current;
    for (long i = 0; i < move && p; ++i) p = p->next;
    if (!p) return false;
    list->pendingMove = move;
    refreshListView(list);
    return false;
}

void runDirectoryListScreen() {
    buildDirectoryView();
    Redraw at = FullRedraw;
    for (;;) {
        if (at == FullRedraw) {
            writeLine(headingWindow, 1, 2, directoryHeadings);
            clearWindow(listWindow);
            directoryView.redrawAll = true;
        }
        if (at <= ListRedraw) {
            refreshListView(&directoryView);
            showLegend(directoryLegend);
        }
        showListStatus("PELDRA 2.2", directoryCount, directoryView.index + 1, selectionDate);
        Key key = listViewKey(&directoryView, readCommandKey());
        if (key != keys::F10) exitRefused = false;
        at = StatusAndKey;
        switch (key) {
            case keys::Enter:
                openDirectory(asDir(directoryView.current), 0);
                if (statusCode == 0) {
                    runFileListScreen();
                    at = FullRedraw;
                }
                break;
            case keys::F1:
                showHelp(directoryListHelp, 51);
                at = FullRedraw;
                break;
            case keys::F2:
                selectInDirectoryList();
                at = ListRedraw;
                break;
            case keys::F5:
            case keys::F6:
                if (key == keys::F5)
                    findString(true);
                else
                    findNext(true);
                if (statusCode == 0) {
                    runFileListScreen();
                    at = FullRedraw;
                } else {
                    at = ListRedraw;
                }
                break;
            case keys::F9:
                runColorScreen();
                at = FullRedraw;
                break;
            case keys::F10:
                exitKeepingLog();
                break;
            case keys::MouseClick:
                if (clickListRow(&directoryView, clickedRow())) {
                    openDirectory(asDir(directoryView.current), 0);
                    if (statusCode == 0) {
                        runFileListScreen();
                        at = FullRedraw;
                    }
                }
                break;
            default:
                break;
        }
        // The terminal changed size, at this key or during the command.
        if (screenResized) {
            fitToTerminal();
            at = FullRedraw;
        }
    }
}

void runFileListScreen() {
    Redraw at = FullRedraw;
    for (;;) {
        if (at == FullRedraw) {
            writeLine(headingWindow, 1, 2, fileHeadings);
            clearWindow(listWindow);
            fileView.redrawAll = true;
        }
        if (at <= ListRedraw) {
            refreshListView(&fileView);
            showLegend(fileLegend);
        }
        const DirNode* shown = asDir(directoryView.current);
        showListStatus(shown ? shown->record.name : "", fileCount, fileView.index + 1,
                       selectionDate);
        Key key = listViewKey(&fileView, readCommandKey());
        if (key != keys::F10) exitRefused = false;
        at = StatusAndKey;
        switch (key) {
            case keys::Esc:
                freeFileChain(&fileHead);
                return;
            case keys::F1:
                showHelp(fileListHelp, 71);
                at = FullRedraw;
                break;
            case keys::F2:
                selectInFileList();
                at = ListRedraw;
                break;
            case keys::F5:
                findString(false);
                at = ListRedraw;
                break;
            case keys::F6:
                findNext(false);
                at = ListRedraw;
                break;
            case keys::F7:
                writeLogEntry();
                at = ListRedraw;
                break;
            case keys::F8:
                closeLog();
                break;
            case keys::F9:
                runColorScreen();
                at = FullRedraw;
                break;
            case keys::F10:
                exitKeepingLog();
                break;
            case keys::CtrlPgDn:
                openNextDirectory();
                at = ListRedraw;
                break;
            case keys::CtrlPgUp:
                openPreviousDirectory();
                at = ListRedraw;
                break;
            case keys::MouseClick:
                clickListRow(&fileView, clickedRow());
                break;
            default:
                break;
        }
        // The terminal changed size, at this key or during the command.
        if (screenResized) {
            fitToTerminal();
            at = FullRedraw;
        }
    }
}
