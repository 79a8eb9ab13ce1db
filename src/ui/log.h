// The output log: F7 appends the highlighted file entry (three lines: the
// directory name, the file's display line, an empty line), asking for the
// file's name first when no log is open; F8 closes it. The exit closes it.
#pragma once

#include "catalogue/nodes.h"
#include "frame/locations.h"

struct TextStream;

// Open log, or null. Written by writeLogEntry and closeLog (and the start-up).
extern TextStream* logStream;
extern char logFileName[pathCapacity];
extern Node* logRecall;

// F7: statusCode status::recordWritten when written, else why not.
void writeLogEntry();
// F8 and the exit: status::logClosed when closed; nothing at all when no log
// is open. A close that could not write the text out keeps the log open with
// its text.
void closeLog();
