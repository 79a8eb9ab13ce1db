#include "ui/find.h"

#include <cstring>

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/textstream.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/ascii.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/findfilter.h"
#include "ui/prompt.h"

char searchString[47] = "";
Node* findRecall = nullptr;

namespace {

inline char lowerByte(char c) {
    return asciiLower(c);
}

}  // namespace

void copyLower(char* destination, const char* source) {
    do {
        *destination++ = lowerByte(*source);
    } while (*source++);
}

bool fileMatches(const FileNode* file) {
    char name[13];
    char description[48];
    copyLower(name, file->record.fileName);
    if (std::strstr(name, searchString)) return true;
    copyLower(description, file->record.description);
    return std::strstr(description, searchString) != nullptr;
}

long matchInChain(FileNode* node) {
    for (long position = 0; node; node = nextFile(node), ++position)
        if (fileMatches(node)) return position;
    return -1;
}

FileNode* loadCandidates(const DirNode* directory, FileNode** chain) {
    *chain = nullptr;
    statusCode = 0;
    if (!directoryMayMatch(directory)) return nullptr;
    *chain = loadFileList(directory);
    if (statusCode != 0) return nullptr;
    long count = 0;
    FileNode* first = selectFiles(*chain, &count);
    if (!first) {
        statusCode = 0;
        freeFileChain(chain);
    }
    return first;
}

int16_t searchEndedWithoutMatch() {
    // The bytes the prefilter passed over may have come from a file that
    // changed since: then the answer cannot be trusted.
    int16_t status = checkDataFile();
    return status != 0 ? status : status::searchNotFound;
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
        statusCode = status::searchNotDefined;
        return;
    }
    searchFiles(fromDirectoryList);
}

namespace {

// The top status line and the legend while the search goes on to the
// directory; false (status::canceled) when ESC was among the keys typed.
bool showSearchProgress(const DirNode* directory) {
    statusPrintf("Searching %-*s", 25, directory->record.name);
    showLegend("ESC-Cancel");
    if (!drainKeys(keys::Esc)) return true;
    statusCode = status::canceled;
    return false;
}

// The rest of the list on screen, from the file after the highlighted one:
// true when it holds the match, which the next refresh highlights.
bool matchInShownList() {
    FileNode* start = fileView.current ? nextFile(asFile(fileView.current)) : nullptr;
    long position = start ? matchInChain(start) : -1;
    if (position == -1) return false;
    fileView.pendingMove = position + 1;
    return true;
}

// Installs the directory's candidate chain, steps directories after the
// highlighted one, with the match at position highlighted by the next refresh.
void showMatchIn(long steps, FileNode* chain, long position) {
    clearWindow(messageWindow);
    installFileList(steps, chain);
    fileView.pendingMove = position;
}

}  // namespace

void searchFiles(bool fromDirectoryList) {
    if (searchString[0] == 0) {
        statusCode = status::searchNotDefined;
        return;
    }
    DirNode* d = asDir(directoryView.current);
    if (!d) {
        statusCode = status::noDirectoriesSelected;
        return;
    }
    long steps = 0;
    if (!fromDirectoryList) {
        statusCode = 0;
        if (matchInShownList()) return;
        d = nextDir(d);
        steps = 1;
        if (!d || !askYesNo("Search remaining directories (N/Y)? ")) {
            statusCode = status::searchNotFound;
            return;
        }
        if (!showSearchProgress(d)) return;
    }
    statusCode = checkDataFile();
    if (statusCode != 0) return;
    for (;;) {
        FileNode* chain = nullptr;
        FileNode* start = loadCandidates(d, &chain);
        if (statusCode != 0) return;
        long position = start ? matchInChain(start) : -1;
        if (position != -1) {
            showMatchIn(steps, chain, position);
            statusCode = 0;
            return;
        }
        freeFileChain(&chain);
        d = nextDir(d);
        ++steps;
        if (!d) {
            statusCode = searchEndedWithoutMatch();
            return;
        }
        if (!showSearchProgress(d)) return;
    }
}
