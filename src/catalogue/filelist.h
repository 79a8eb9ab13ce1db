// Loading a directory's file list from the data file at the directory's
// offset, installing it as the shown list, and stepping to the neighbouring
// directories of the directory view.
#pragma once

#include <cstdint>

#include "catalogue/nodes.h"

// Writes the 79-character display line of a file node from its record.
void formatFileLine(FileNode* node);
// 0 while the data file has the time, date and size of the index header in
// use; status::dataFileChanged once it has changed (its lines no longer match
// the index), or the status of a failed look.
int16_t checkDataFile();
// A new chain of the directory's lines from its offset, at most its count,
// up to the first line of another directory (null when none), not installed.
// statusCode 0 (also when the data file ends early) or the failure's status
// (status::dataFileChanged when the data file has changed), and then null
// with nothing left allocated.
FileNode* loadFileList(const DirNode* directory);
// The same lines, each parsed line given to take with context as it is read
// (take false: no more are read); statusCode as loadFileList leaves it, or
// as take set it. With mayTake, a line that begins with the raw fields 1
// and 2 of the line parsed before it (so has its directory) is passed over
// unparsed when mayTake tells from its bytes (line[0, length), as the line
// reader gave them) that take would want nothing of it.
void readDirectoryLines(const DirNode* directory, bool (*take)(const CatalogueRecord&, void*),
                        void* context,
                        bool (*mayTake)(const char* line, uint32_t length) = nullptr);
// Moves the directory highlight by step, releases the installed list,
// installs chain and rebuilds fileView (status::noFilesSelected when nothing
// passes).
void installFileList(long step, FileNode* chain);
// Loads and installs; a null directory is status::noMoreDirectories. A failed
// load changes nothing.
void openDirectory(const DirNode* directory, long step);
// The neighbours of the highlighted directory in the directory view.
void openPreviousDirectory();
void openNextDirectory();
