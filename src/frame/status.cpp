/*
 * Holds the status of the last command and turns status numbers into text. messageText searches
 * MessageTable through lookupMessage, which takes the table as an argument and so works on any
 * other table with the same end row. A number without a row still yields text, written into one
 * shared buffer.
 */
#include "frame/status.h"

#include <cstdio>

int16_t statusCode = 0;

// Rows are compared from the top, so if a code were listed twice the first row would win. The end
// row must stay last, as nothing else stops the search. Codes such as nothingRead and
// textSeekFailed have no row and are shown by number.
const MessageEntry MessageTable[] = {
    {status::canceled, "Command canceled"},
    {status::invalidIndexFile, "Invalid index file"},
    {status::indexMismatch, "Index does not match the data file"},
    {status::dataFileEmpty, "Data file is empty"},
    {status::indexFileEmpty, "Index file is empty"},
    {status::indexIsDataFile, "Index file is the data file"},
    {status::configIsReadFile, "Configuration file is the data or index file"},
    {status::logIsReadFile, "Log file must not be the data, index or configuration file"},
    {status::ambiguousName, "Shortened name stands for two files"},
    {status::noMoreDirectories, "No more directories"},
    {status::noDirectoriesSelected, "No directories selected"},
    {status::noFilesSelected, "No files selected"},
    {status::searchNotDefined, "Search string not defined"},
    {status::searchNotFound, "Search string not found"},
    {status::directoryNotFound, "Directory not found"},
    {status::dataFileChanged, "Data file has changed: restart to rebuild the index"},
    {status::recordWritten, "Record written to log file"},
    {status::logClosed, "Log file closed"},
    {status::invalidConfigFile, "Invalid configuration file"},
    {status::configFileCreated, "Configuration file created"},
    {status::configFileReadOnly, "Configuration file must not be readonly"},
    {status::fileNotFound, "File not found"},
    {status::pathNotFound, "Directory not found"},
    {status::accessDenied, "Access denied"},
    {status::insufficientMemory, "Insufficient memory"},
    {status::deviceNotReady, "Device not ready"},
    {status::invalidFileName, "Invalid file name"},
    {status::invalidDirectoryName, "Invalid directory name"},
    {status::insufficientDiskSpace, "Insufficient disk space"},
    {status::textOpenFailed, "Error opening text file"},
    {status::textCloseFailed, "Error closing text file"},
    {status::textWriteFailed, "Error writing text file"},
    {-1, nullptr},
};

namespace {
// Just fits the longest 32-bit case: 6 characters for "Error ", 11 for -2147483648 and the closing
// zero make 18.
char fallbackText[18];
}

const char* lookupMessage(const MessageEntry* table, int code) {
    for (const MessageEntry* row = table; row->code != -1; ++row)
        if (row->code == code) return row->message;
    std::snprintf(fallbackText, sizeof fallbackText, "Error %d", code);
    return fallbackText;
}

const char* messageText(int code) {
    return lookupMessage(MessageTable, code);
}
