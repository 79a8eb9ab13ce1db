#include "ui/find.h"

#include <cstring>

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/textstream.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "text/ascii.h"
#include "ui/findfilter.h"
#include "ui/findtext.h"
#include "ui/prompt.h"

char searchString[47] = "";
Node* findRecall = nullptr;

void copyLower(char* destination, const char* source) {
    do {
        *destination++ = asciiLower(*source);
    } while (*source++);
}

bool recordMatches(const CatalogueRecord& record) {
    return fieldHolds(record.fileName, searchString) ||
           fieldHolds(record.description, searchString);
}

bool fileMatches(const FileNode* file) {
    return recordMatches(file->record);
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

// How often a search looks at the keyboard, in microseconds: ESC is seen
// and keys typed are read about this soon. The clock is read once every
// clockLookDirectories directories passed over (and after each directory
// loaded), as those are often many and fast.
constexpr int64_t keyLookMicros = 1000;
constexpr int clockLookDirectories = 16;

// The progress of one search: the top status line names the directory the
// search goes on to and the legend tells how to cancel it. Both are written
// when the keyboard is looked at, which is when the screen may be brought up
// to date, and once more when the search stops, so that what is left on the
// screen is the same as if they were written for every directory.
class SearchProgress {
public:
    // The search goes on to the directory; false (status::canceled) when ESC
    // was among the keys typed. The first call always looks at the keyboard;
    // loaded tells that the directory before was loaded.
    bool goOnTo(const DirNode* directory, bool loaded) {
        reached = directory;
        if (looked != 0) {
            if (loaded) passed = clockLookDirectories;
            if (++passed < clockLookDirectories) return true;
            passed = 0;
            if (platform::monotonicMicros() - looked < keyLookMicros) return true;
        }
        looked = platform::monotonicMicros();
        show();
        if (!drainKeys(keys::Esc)) return true;
        statusCode = status::canceled;
        return false;
    }
    // The search stops: the progress texts as the last directory left them.
    void stop() {
        if (reached != named) show();
    }

private:
    void show() {
        statusPrintf("Searching %-*s", 25, directoryName(reached));
        showLegend("ESC-Cancel");
        named = reached;
    }
    const DirNode* reached = nullptr;  // the directory gone on to last
    const DirNode* named = nullptr;    // the one the status line names
    int64_t looked = 0;                // when the keyboard was looked at; 0: not yet
    int passed = 0;                    // directories since the clock was read
};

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
    SearchProgress progress;
    if (!fromDirectoryList) {
        statusCode = 0;
        if (matchInShownList()) return;
        d = nextDir(d);
        steps = 1;
        if (!d || !askYesNo("Search remaining directories (N/Y)? ")) {
            statusCode = status::searchNotFound;
            return;
        }
        if (!progress.goOnTo(d, false)) return;
    }
    statusCode = checkDataFile();
    if (statusCode != 0) return;
    startDirectoryScan(searchString);
    while (!advanceDirectoryScan(d))
        if (!progress.goOnTo(d, false)) return;
    for (;;) {
        FileNode* chain = nullptr;
        FileNode* start = loadCandidates(d, &chain);
        if (statusCode != 0) {
            progress.stop();
            return;
        }
        long position = start ? matchInChain(start) : -1;
        if (position != -1) {
            progress.stop();
            showMatchIn(steps, chain, position);
            statusCode = 0;
            return;
        }
        bool loaded = chain != nullptr;
        freeFileChain(&chain);
        d = nextDir(d);
        ++steps;
        if (!d) {
            progress.stop();
            statusCode = searchEndedWithoutMatch();
            return;
        }
        if (!progress.goOnTo(d, loaded)) return;
    }
}
