// Find (F5) and Next (F6): the first file, forward from the highlighted
// place, whose name or description holds the search text (blind to case as
// ui/findtext.h tells), across the directories of the directory view.
#pragma once

#include <cstdint>

#include "catalogue/nodes.h"

// The text of the last accepted Find prompt, lower-cased (at most 46).
extern char searchString[47];
extern Node* findRecall;

// F5: asks for the text, then searches as findNext.
void findString(bool fromDirectoryList);
// F6: searches again for searchString; status::searchNotDefined when there is
// none.
void findNext(bool fromDirectoryList);
// The search itself. A match installs its directory's list (when it is not
// the one shown) and leaves fileView's pendingMove on the match; statusCode 0.
void searchFiles(bool fromDirectoryList);
// Whether the file's name or description holds searchString (fieldHolds):
// of a file node, of a parsed line.
bool fileMatches(const FileNode* file);
bool recordMatches(const CatalogueRecord& record);
// Position from node along the view chain of the first match; -1 when none.
long matchInChain(FileNode* node);
// The directory's lines from the data file, when the prefilter lets them
// through, in *chain; returns the first of them that passes the date
// selection. Null with nothing held when none may match or none passes, or
// when the load failed (statusCode its status; otherwise 0).
FileNode* loadCandidates(const DirNode* directory, FileNode** chain);
// What a search that found nothing reports: status::searchNotFound, or
// status::dataFileChanged when the data file changed while it ran.
int16_t searchEndedWithoutMatch();
// Copies source with A-Z lowered, zero included.
void copyLower(char* destination, const char* source);
