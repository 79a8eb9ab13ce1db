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
    if (statusCode == status::canceled)
        std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
}

namespace {

// Builds the view for the new date; when it would be empty (statusCode
// nothingSelected), builds it again for the previous date and keeps that
// status. False in that case.
bool buildOrKeepPrevious(void (*build)(), int16_t nothingSelected) {
    build();
    if (statusCode != nothingSelected) return true;
    std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
    build();
    statusCode = nothingSelected;
    return false;
}

}  // namespace

void selectInDirectoryList() {
    promptSelectionDate();
    if (statusCode != 0) return;
    buildOrKeepPrevious(buildDirectoryView, status::noDirectoriesSelected);
}

void selectInFileList() {
    promptSelectionDate();
    if (statusCode != 0) return;
    if (!buildOrKeepPrevious(buildFileView, status::noFilesSelected)) return;
    Node* shown = directoryView.current;
    buildDirectoryView();
    long steps = 0;
    for (Node* n = directoryView.current; n && n != shown; n = n->next) ++steps;
    moveListView(&directoryView, steps);
}
