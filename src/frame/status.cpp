#include "frame/status.h"

#include <cstdio>

int16_t statusCode = 0;

const MessageEntry MessageTable[] = {
    {3000, "Command canceled"},
    {3001, "Invalid index file"},
    {3002, "Index does not match the data file"},
    {3003, "Data file is empty"},
    {3004, "Index file is empty"},
    {3005, "Data file is larger than 4 GiB"},
    {status::indexIsDataFile, "Index file is the data file"},
    {status::configIsReadFile, "Configuration file is the data or index file"},
    {status::logIsReadFile, "Log file must not be the data, index or configuration file"},
    {status::ambiguousName, "Shortened name stands for two files"},
    {4001, "No more directories"},
    {4002, "No directories selected"},
    {4003, "No files selected"},
    {4004, "Search string not defined"},
    {4005, "Search string not found"},
    {status::directoryNotFound, "Directory not found"},
    {status::dataFileChanged, "Data file has changed: restart to rebuild the index"},
    {5001, "Record written to log file"},
    {5002, "Log file closed"},
    {6001, "Invalid configuration file"},
    {6002, "Configuration file created"},
    {6003, "Configuration file must not be readonly"},
    {2, "File not found"},
    {3, "Directory not found"},
    {5, "Access denied"},
    {8, "Insufficient memory"},
    {21, "Device not ready"},
    {521, "Invalid file name"},
    {522, "Invalid directory name"},
    {523, "Insufficient disk space"},
    {801, "Error opening text file"},
    {802, "Error closing text file"},
    {803, "Error writing text file"},
    {-1, nullptr},
};

namespace {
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
