/*
 * Moves to the next directory whose name holds a typed text. goToDirectory prompts for the text,
 * keeps it lower-cased in directoryText and hands it to findDirectory, which walks the view chain
 * and counts steps. The signed count then drives the move.
 */
#include "ui/godirectory.h"

#include "catalogue/filelist.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "ui/find.h"
#include "ui/findtext.h"
#include "ui/prompt.h"

char directoryText[25] = "";
Node* directoryRecall = nullptr;

namespace {

bool nameHolds(const DirNode* directory, const char* lowered) {
    return fieldHolds(directoryName(directory), lowered);
}

}  // namespace

DirNode* findDirectory(DirNode* from, const char* lowered, long* steps) {
    *steps = 0;
    if (!from) return nullptr;
    long distance = 0;
    for (DirNode* d = nextDir(from); d; d = nextDir(d)) {
        ++distance;
        if (nameHolds(d, lowered)) {
            *steps = distance;
            return d;
        }
    }
    // Round from the first directory, back to `from` itself.
    distance = 0;
    DirNode* first = firstDir(from);
    DirNode* d = first;
    // Makes the count negative: in a chain A B C D with from at C, D is 1, then A is -2, B -1 and
    // C 0. from must be reachable from firstDir, or d runs off the end.
    for (; d != from; d = nextDir(d)) --distance;
    for (d = first; d; d = nextDir(d), ++distance) {
        if (nameHolds(d, lowered)) {
            *steps = distance;
            return d;
        }
        if (d == from) break;
    }
    return nullptr;
}

void goToDirectory(bool fromFileList) {
    // A separate buffer, because a cancelled prompt returns an empty text, which must not wipe the
    // one kept for repeating.
    char entered[sizeof directoryText];
    promptForText(entered, sizeof entered, &directoryRecall, "Go to directory: ", false);
    if (statusCode != 0) return;
    if (entered[0] != 0) copyLower(directoryText, entered);
    if (directoryText[0] == 0) {
        statusCode = status::canceled;
        return;
    }
    long steps = 0;
    DirNode* found = findDirectory(asDir(directoryView.current), directoryText, &steps);
    if (!found) {
        statusCode = status::directoryNotFound;
        return;
    }
    if (!fromFileList) {
        directoryView.pendingMove = steps;
    } else if (steps != 0) {
        // Not reached at zero steps, when the match is the directory already shown.
        openDirectory(found, steps);
    }
}
