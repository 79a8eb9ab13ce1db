#include "ui/screens.h"

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "frame/exits.h"
#include "frame/status.h"
#include "frame/title.h"
#include "listview/listview.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/help.h"
#include "ui/log.h"

namespace {

const char* const directoryHeadings = "Directory name            Newest   Files";
const char* const directoryLegend = "F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit";
const char* const fileHeadings = "File name       Size  T  Date    Description";
const char* const fileLegend =
    "F1-Help  F2-Select  F5-Find  F6-Next  F7-Write  F8-Close  F9-Color  F10-Exit";

// Re-entry points of a list screen's loop.
enum Redraw { FullRedraw, ListRedraw, StatusAndKey, Leave };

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

bool clickListRow(ListView* list, int screenRow) {
    if (!list->current) return false;
    int row = screenRow - list->window->row + 1;
    if (row < 1 || row > list->window->height) return false;
    long move = row - list->cursorRow;
    if (move == 0) return true;
    // Only rows that show a node can be clicked.
    ListItem* p = list->current;
    for (long i = 0; i < move && p; ++i) p = list->chain->next(p);
    if (!p) return false;
    list->pendingMove = move;
    refreshListView(list);
    return false;
}

namespace {

// The frame both list screens share: redraw at the level the last command
// asked for, show the status line, read a key, let the list handle it, run
// the screen's command for it, and follow a terminal resize.
struct ListScreen {
    const char* headings;
    const char* legend;
    ListView* view;
    const char* (*title)();
    const long* count;
    // The screen's command table: where the loop goes on, or Leave.
    Redraw (*command)(Key key);
};

void runListScreen(const ListScreen& screen) {
    Redraw at = FullRedraw;
    for (;;) {
        if (at == FullRedraw) {
            writeLine(headingWindow, 1, 2, screen.headings);
            clearWindow(listWindow);
            screen.view->redrawAll = true;
        }
        if (at <= ListRedraw) {
            refreshListView(screen.view);
            showLegend(screen.legend);
        }
        showListStatus(screen.title(), *screen.count, screen.view->index + 1, selectionDate);
        Key key = listViewKey(screen.view, readCommandKey());
        if (key != keys::F10) exitRefused = false;
        at = screen.command(key);
        if (at == Leave) return;
        // The terminal changed size, at this key or during the command.
        if (screenResized) {
            fitToTerminal();
            at = FullRedraw;
        }
    }
}

// After the directory's files were loaded (ENTER or a click on the highlighted
// directory) or a Find or Next found a line: the file list screen, then back
// here. A load that failed shows its status instead; nothing is opened here.
Redraw showFiles() {
    if (statusCode != 0) return StatusAndKey;
    runFileListScreen();
    return FullRedraw;
}

// The keys both list screens take alike, and those neither has.
Redraw commonCommand(Key key, bool fromFileList) {
    switch (key) {
        case keys::F3:
            goToDirectory(fromFileList);
            return ListRedraw;
        case keys::F9:
            runColorScreen();
            return FullRedraw;
        case keys::F10:
            exitKeepingLog();
            return StatusAndKey;
        default:
            return StatusAndKey;
    }
}

Redraw directoryCommand(Key key) {
    switch (key) {
        case keys::Enter:
            openDirectory(asDir(directoryView.current), 0);
            return showFiles();
        case keys::F1:
            showHelp(directoryListHelp, exitKeyColumn(directoryLegend));
            return FullRedraw;
        case keys::F2:
            selectInDirectoryList();
            return ListRedraw;
        case keys::F5:
            findString(true);
            return statusCode == 0 ? showFiles() : ListRedraw;
        case keys::F6:
            findNext(true);
            return statusCode == 0 ? showFiles() : ListRedraw;
        case keys::MouseClick:
            if (!clickListRow(&directoryView, clickedRow())) return StatusAndKey;
            openDirectory(asDir(directoryView.current), 0);
            return showFiles();
        default:
            return commonCommand(key, false);
    }
}

Redraw fileCommand(Key key) {
    switch (key) {
        case keys::Esc:
            freeFileChain(&fileHead);
            return Leave;
        case keys::F1:
            showHelp(fileListHelp, exitKeyColumn(fileLegend));
            return FullRedraw;
        case keys::F2:
            selectInFileList();
            return ListRedraw;
        case keys::F5:
            findString(false);
            return ListRedraw;
        case keys::F6:
            findNext(false);
            return ListRedraw;
        case keys::F7:
            writeLogEntry();
            return ListRedraw;
        case keys::F8:
            closeLog();
            return StatusAndKey;
        case keys::CtrlPgDn:
            openNextDirectory();
            return ListRedraw;
        case keys::CtrlPgUp:
            openPreviousDirectory();
            return ListRedraw;
        case keys::MouseClick:
            clickListRow(&fileView, clickedRow());
            return StatusAndKey;
        default:
            return commonCommand(key, true);
    }
}

const char* directoryTitle() {
    return programTitle;
}

// The directory whose files are shown.
const char* fileTitle() {
    const DirNode* shown = asDir(directoryView.current);
    return shown ? directoryName(shown) : "";
}

}  // namespace

void runDirectoryListScreen() {
    buildDirectoryView();
    runListScreen({directoryHeadings, directoryLegend, &directoryView, directoryTitle,
                   &directoryCount, directoryCommand});
    // The directory list has no command that leaves it.
    exitProgram();
}

void runFileListScreen() {
    runListScreen({fileHeadings, fileLegend, &fileView, fileTitle, &fileCount, fileCommand});
}
