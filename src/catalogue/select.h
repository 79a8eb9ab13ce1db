// The Select command (F2 on both list screens): asks for a date, rebuilds
// the views under it, and falls back to the previous selection when the
// shown list would become empty.
#pragma once

#include "catalogue/nodes.h"

// The selection before the latest prompt.
extern char previousSelectionDate[7];
// The date prompt's recall list.
extern Node* dateRecall;

// Asks for selectionDate; status::canceled and the old selection kept when
// cancelled.
void promptSelectionDate();
// F2 on the directory list: the highlight goes to the first directory.
void selectInDirectoryList();
// F2 on the file list: the directory list follows, with the shown directory
// kept highlighted.
void selectInFileList();
