/*
 * Writes the highlighted file entry to a text log and closes that log. writeLogEntry opens the log
 * on first use and leaves logStream set, so later entries go straight to it until closeLog. Both
 * report through statusCode.
 */
#include "ui/log.h"

#include "catalogue/index.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/platform.h"
#include "ui/prompt.h"

TextStream* logStream = nullptr;
char logFileName[pathCapacity];
Node* logRecall = nullptr;

void writeLogEntry() {
    if (!fileView.current) {
        statusCode = status::noFilesSelected;
        return;
    }
    if (!logStream) {
        int append = 0;
        promptForText(logFileName, sizeof logFileName, &logRecall, "Output log file name: ", true);
        if (statusCode != 0) return;
        expandLogicalName(logFileName, sizeof logFileName, logFileName);
        // Tested on the expanded name and ahead of the opening, so that a file the program reads
        // is refused before it is opened for writing.
        if (isReadFile(logFileName)) {
            statusCode = status::logIsReadFile;
            return;
        }
        FindRecord found;
        if (findFile(&found, logFileName) == 0) {
            append = askYesNo("Append to existing log file (N/Y)? ");
            // An answer other than N or Y sets status::canceled, and no log is opened.
            if (statusCode != 0) return;
        }
        statusCode = openTextStream(&logStream, logFileName, append ? textAppend : textWrite,
                                    textBufferRequest);
        if (statusCode != 0) {
            // The name has come to stand for a file the program has open.
            if (statusCode == platform::errFileOpenAlready) statusCode = status::logIsReadFile;
            // Null makes the next F7 ask for a name again.
            logStream = nullptr;
            return;
        }
    }
    // Without a directory the first line is left empty, which keeps the entry at three lines.
    const DirNode* directory = asDir(directoryView.current);
    textStreamPrintf(logStream, "%s\n%s\n\n", directory ? directoryName(directory) : "",
                     asNode(fileView.current)->text);
    statusCode = status::recordWritten;
}

void closeLog() {
    if (!logStream) return;
    statusCode = closeTextStream(&logStream);
    if (statusCode == 0) statusCode = status::logClosed;
}
