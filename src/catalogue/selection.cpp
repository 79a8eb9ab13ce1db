#include "catalogue/selection.h"

#include <cstring>

#include "catalogue/index.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "screen/windows.h"
#include "ui/colors.h"

char selectionDate[7] = "";
FileNode* fileHead = nullptr;
long directoryCount = 0;
long fileCount = 0;

bool passesSelection(const char* date) {
    return std::strcmp(date, selectionDate) >= 0;
}

namespace {

// Relinks the view links of a master chain; Item is DirNode or FileNode.
template <typename Item, typename DateOf>
Item* relink(Item* first, long* count, DateOf dateOf) {
    *count = 0;
    Item* kept = nullptr;  // the first node kept
    Item* last = nullptr;
    for (Item* node = first; node; node = node->masterNext) {
        node->link.prev = node->link.next = nullptr;
        if (!passesSelection(dateOf(node))) continue;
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
    DirNode* first = relink(directoryHead, count, [](DirNode* d) { return d->record.newest; });
    if (!first) statusCode = status::noDirectoriesSelected;
    return first;
}

FileNode* selectFiles(FileNode* first, long* count) {
    while (first && first->masterPrev) first = first->masterPrev;
    FileNode* kept = relink(first, count, [](FileNode* f) { return f->record.date; });
    if (!kept) statusCode = status::noFilesSelected;
    return kept;
}

void buildDirectoryView() {
    DirNode* first = selectDirectories(&directoryCount);
    initListView(&directoryView, &listWindow, asNode(first), false, 42);
    directoryView.highlightForeground = colorConfig.colors[ListHighlight][0];
    directoryView.highlightBackground = colorConfig.colors[ListHighlight][1];
}

void buildFileView() {
    FileNode* first = selectFiles(fileHead, &fileCount);
    initListView(&fileView, &listWindow, asNode(first), false, 80);
    fileView.highlightForeground = colorConfig.colors[ListHighlight][0];
    fileView.highlightBackground = colorConfig.colors[ListHighlight][1];
}
