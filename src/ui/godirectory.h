// Go to directory (F3): the next directory of the directory view, after the
// highlighted one and wrapping around, whose name holds a typed text (blind
// to case as ui/findtext.h tells). An empty text repeats the last one.
#pragma once

#include "catalogue/nodes.h"

// The text of the last accepted prompt, lower-cased (at most 24).
extern char directoryText[25];
extern Node* directoryRecall;

// The directory, from the one after `from` along the view chain and back
// round to `from` itself, whose name holds the lower-cased text; its
// distance from `from` (negative after wrapping) in *steps. Null when none.
DirNode* findDirectory(DirNode* from, const char* lowered, long* steps);
// F3. On the directory list the highlight moves to the match; on the file
// list the match's files are shown, as Ctrl-PgDn shows the next one's.
// statusCode status::directoryNotFound when no directory matches,
// status::canceled when cancelled or when an empty text has nothing to repeat.
void goToDirectory(bool fromFileList);
