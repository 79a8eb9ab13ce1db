// Loading a directory's file list from the data file at the directory's
// offset, installing it as the shown list, and stepping to the neighbouring
// directories of the directory view.
#pragma once

#include "catalogue/nodes.h"

// Writes the 79-character display line of a file node from its record.
void formatFileLine(FileNode* node);
// A new chain of the directory's lines (null when none), not installed.
// statusCode 0 (also when the data file ends early) or the failure's status,
// and then null with nothing left allocated.
FileNode* loadFileList(const DirNode* directory);
// Moves the directory highlight by step, releases the installed list,
// installs chain and rebuilds fileView (4003 when nothing passes).
void installFileList(long step, FileNode* chain);
// Loads and installs; a null directory is 4001. A failed load changes nothing.
void openDirectory(const DirNode* directory, long step);
// The neighbours of the highlighted directory in the directory view.
void openPreviousDirectory();
void openNextDirectory();
