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

// A date given on the command line, in the form F2 compares: 0 to 6
// digits YYMMDD (or its start), with a real month and day where they are
// given (a year 00-99; February 29 in a year divisible by four), or the
// ISO forms YYYY-MM-DD and YYYY-MM (1993-01-01 is 930101). The form F2
// compares goes to out (7 bytes); false for anything else.
bool commandLineDate(const char* text, char* out);
