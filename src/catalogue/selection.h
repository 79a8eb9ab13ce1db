// The date selection and the views built under it: a node passes when its
// date compares (bytewise, a prefix being lower) at or above selectionDate.
// The view chains are relinked in place from the master chains.
#pragma once

#include "catalogue/nodes.h"

// Written by the Select command (catalogue/select.h) and the start-up.
extern char selectionDate[7];
// Nodes in the views of directoryView and fileView.
extern long directoryCount;
extern long fileCount;

// True when date passes the selection.
bool passesSelection(const char* date);
// Links the directory view through those that pass; the first of them
// (null and statusCode status::noDirectoriesSelected when none, or
// status::insufficientMemory without room for the view links).
DirNode* selectDirectories(long* count);
// The same over a file chain from its first node; status::noFilesSelected
// when none passes.
FileNode* selectFiles(FileNode* first, long* count);
// directoryView / fileView set up on what passes, with the list highlight.
void buildDirectoryView();
void buildFileView();
