#include "ui/find.h"

#include <cstring>

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/textstream.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/findfilter.h"
#include "ui/prompt.h"

char searchString[47] = "";
Node* findRecall = nullptr;

namespace {

inline char lowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

void copyLower(char* destination, const char* source) {
    do {
        *destination++ = lowerByte(*source);
    } while (*source++);
}

long matchInChain(FileNode* node) {
    char name[13];
    char description[48];
    for (long position = 0; node; node = nextFile(node), ++position) {
        copyLower(name, node->record.fileName);
        if (std::strstr(name, searchString)) return position;
        copyLower(description, node->record.description);
        if (std::strstr(description, searchString)) return position;
    }
    return -1;
}

void findString(bool fromDirectoryList) {
    char entered[47];
    promptForText(entered, sizeof entered, &findRecall, "Search for string: ", true);
    if (statusCode != 0) return;
    copyLower(searchString, entered);
    findNext(fromDirectoryList);
}

void findNext(bool fromDirectoryList) {
    if (searchString[0] == 0) {
        statusCode = 4004;
        return;
    }
    searchFiles(fromDirectoryList);
}

void searchFiles(bool fromDirectoryList) {
    bool crossed = fromDirectoryList;
    if (searchString[0] == 0) {
        statusCode = 4004;
        return;
    }
    DirNode* d = asDir(directoryView.current);
    if (!d) {
        statusCode = 4002;
        return;
    }
    long steps = 0;
    FileNode* candidate = nullptr;
    FileNode* start = nullptr;
    bool loaded = !crossed;
    if (!crossed) start = fileView.current ? nextFile(asFile(fileView.current)) : nullptr;
    for (;;) {
        if (!loaded) {
            // Step 5: load the directory, unless its bytes cannot match.
            start = nullptr;
            if (directoryMayMatch(d)) {
                candidate = loadFileList(d);
                if (statusCode != 0) return;
                long count = 0;
                start = selectFiles(candidate, &count);
                if (!start) {
                    statusCode = 0;
                    freeFileChain(&candidate);
                }
            }
        }
        loaded = false;
        long position = start ? matchInChain(start) : -1;
        if (position != -1) {
            if (crossed) {
                clearWindow(messageWindow);
                installFileList(steps, candidate);
                fileView.pendingMove = position;
            } else {
                fileView.pendingMove = position + 1;
            }
            statusCode = 0;
            return;
        }
        freeFileChain(&candidate);
        ++steps;
        d = nextDir(d);
        if (!d) {
            statusCode = 4005;
            return;
        }
        if (!crossed) {
            if (!askYesNo("Search remaining directories (N/Y)? ")) {
                statusCode = 4005;
                return;
            }
        }
        crossed = true;
        statusPrintf("Searching %-*s", 25, d->record.name);
        showLegend("ESC-Cancel");
        if (drainKeys(keys::Esc)) {
            statusCode = 3000;
            return;
        }
    }
}
