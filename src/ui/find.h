// Find (F5) and Next (F6): the first file, forward from the highlighted
// place, whose name or description holds the search text (letters A-Z in
// either case), across the directories of the directory view.
#pragma once

#include "catalogue/nodes.h"

// The text of the last accepted Find prompt, lower-cased (at most 46).
extern char searchString[47];
extern Node* findRecall;

// F5: asks for the text, then searches as findNext.
void findString(bool fromDirectoryList);
// F6: searches again for searchString; 4004 when there is none.
void findNext(bool fromDirectoryList);
// The search itself. A match installs its directory's list (when it is not
// the one shown) and leaves fileView's pendingMove on the match; statusCode 0.
void searchFiles(bool fromDirectoryList);
// Position from node along the view chain of the first match; -1 when none.
long matchInChain(FileNode* node);
// Copies source with A-Z lowered, zero included.
void copyLower(char* destination, const char* source);
