/*
 * Builds the directory and file views from the entries whose date passes selectionDate. Each build
 * function has a select function walk the full set in its master order, link the passing entries
 * to each other and count them, then gives the first one to initListView and sets the highlight
 * colours. The master order is only read, so entries hidden by one date can return under another.
 * A failed selection gives null and leaves its code in statusCode, which is not touched on
 * success.
 */
#include "catalogue/selection.h"

#include <cstring>

#include "catalogue/index.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "screen/windows.h"
#include "ui/colors.h"

char selectionDate[7] = "";
long directoryCount = 0;
long fileCount = 0;

bool passesSelection(const char* date) {
    // With selectionDate 9301, 930101 passes since it is longer, and 921231 fails. An empty date
    // passes only the empty selection.
    return std::strcmp(date, selectionDate) >= 0;
}

namespace {

// Relinks the view links of a file chain.
FileNode* relink(FileNode* first, long* count) {
    *count = 0;
    FileNode* kept = nullptr;  // the first node kept
    FileNode* last = nullptr;
    for (FileNode* node = first; node; node = node->masterNext) {
        // Cleared for failing nodes too, so no link from an earlier selection remains.
        node->link.prev = node->link.next = nullptr;
        if (!passesSelection(node->record.date)) continue;
        ++*count;
        if (last) {
            last->link.next = asNode(node);
            node->link.prev = asNode(last);
        } else {
            kept = node;
        }
        last = node;
    }
    return kept;
}

}  // namespace

DirNode* selectDirectories(long* count) {
    DirectoryTable& t = directoryTable;
    *count = 0;
    uint32_t kept = noDirectory;  // the first directory kept
    uint32_t last = noDirectory;
    // Every date passes the empty selection: the view is the whole table.
    if (selectionDate[0] == 0) {
        viewAllDirectories();
        if (t.count > 0) kept = 0;
        *count = t.count;
    } else {
        // Must succeed before the loop writes viewPrev and viewNext; on failure the count stays 0.
        int16_t result = allocateDirectoryLinks();
        if (result != 0) {
            statusCode = result;
            return nullptr;
        }
        t.wholeView = false;
        for (uint32_t n = 0; n < t.count; ++n) {
            // If only entries 0 and 2 pass, viewNext[0] becomes 2, viewPrev[2] becomes 0, and
            // entry 1 keeps noDirectory on both sides.
            t.viewPrev[n] = t.viewNext[n] = noDirectory;
            if (!passesSelection(directoryNewest(t.entries + n))) continue;
            ++*count;
            if (last != noDirectory) {
                t.viewNext[last] = n;
                t.viewPrev[n] = last;
            } else {
                kept = n;
            }
            last = n;
        }
    }
    DirNode* first = directoryAt(kept);
    if (!first) statusCode = status::noDirectoriesSelected;
    return first;
}

// Any node of the chain will do as first, since the walk goes back to the head before relinking. A
// null first gives count 0 and status::noFilesSelected.
FileNode* selectFiles(FileNode* first, long* count) {
    while (first && first->masterPrev) first = first->masterPrev;
    FileNode* kept = relink(first, count);
    if (!kept) statusCode = status::noFilesSelected;
    return kept;
}

void buildDirectoryView() {
    DirNode* first = selectDirectories(&directoryCount);
    initListView(&directoryView, &listWindow, &directoryChain, asItem(first), false, 42);
    directoryView.highlightForeground = colorConfig.colors[ListHighlight][0];
    directoryView.highlightBackground = colorConfig.colors[ListHighlight][1];
}

void buildFileView() {
    FileNode* first = selectFiles(fileHead, &fileCount);
    initListView(&fileView, &listWindow, asNode(first), false, 80);
    fileView.highlightForeground = colorConfig.colors[ListHighlight][0];
    fileView.highlightBackground = colorConfig.colors[ListHighlight][1];
}
