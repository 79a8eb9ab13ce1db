#include "catalogue/select.h"

#include <cstring>

#include "catalogue/selection.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "ui/prompt.h"

char previousSelectionDate[7] = "";
Node* dateRecall = nullptr;

void promptSelectionDate() {
    std::memcpy(previousSelectionDate, selectionDate, sizeof selectionDate);
    promptForText(selectionDate, sizeof selectionDate, &dateRecall,
                  "Exclude files older than date: ", false);
    if (statusCode == 3000) std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
}

void selectInDirectoryList() {
    promptSelectionDate();
    if (statusCode != 0) return;
    buildDirectoryView();
    if (statusCode == 4002) {
        std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
        buildDirectoryView();
        statusCode = 4002;
    }
}

void selectInFileList() {
    promptSelectionDate();
    if (statusCode != 0) return;
    buildFileView();
    if (statusCode == 4003) {
        std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
        buildFileView();
        statusCode = 4003;
        return;
    }
    Node* shown = directoryView.current;
    buildDirectoryView();
    long steps = 0;
    for (Node* n = directoryView.current; n && n != shown; n = n->next) ++steps;
    moveListView(&directoryView, steps);
}
