// Status codes and their messages. Every operation that can fail, or has
// something to tell the user, reports a 16-bit status; 0 means nothing.
#pragma once

#include <cstdint>

#include "platform/dos_errors.h"

// The status of the last command. Written by commands; shown and reset to 0
// by readCommandKey (screen/keyboard.h).
extern int16_t statusCode;

// The DOS error numbers as the file services report them, then the
// program's own codes.
namespace status {
constexpr int16_t fileNotFound = dos::fileNotFound;
constexpr int16_t pathNotFound = dos::pathNotFound;
constexpr int16_t tooManyOpenFiles = dos::tooManyOpenFiles;
constexpr int16_t accessDenied = dos::accessDenied;
constexpr int16_t invalidHandle = dos::invalidHandle;
constexpr int16_t insufficientMemory = dos::insufficientMemory;
constexpr int16_t invalidAccessCode = dos::invalidAccessCode;
constexpr int16_t noMoreFiles = dos::noMoreFiles;
constexpr int16_t deviceNotReady = dos::deviceNotReady;
constexpr int16_t generalFailure = dos::generalFailure;
constexpr int16_t fileExists = dos::fileExists;
constexpr int16_t invalidFileName = 521;
constexpr int16_t invalidDirectoryName = 522;
constexpr int16_t insufficientDiskSpace = 523;
constexpr int16_t nothingRead = 680;
constexpr int16_t partlyRead = 681;
constexpr int16_t textOpenFailed = 801;
constexpr int16_t textCloseFailed = 802;
constexpr int16_t textWriteFailed = 803;
constexpr int16_t textSeekFailed = 804;
constexpr int16_t canceled = 3000;
constexpr int16_t invalidIndexFile = 3001;
constexpr int16_t indexMismatch = 3002;
constexpr int16_t dataFileEmpty = 3003;
constexpr int16_t indexFileEmpty = 3004;
constexpr int16_t indexIsDataFile = 3006;
constexpr int16_t configIsReadFile = 3007;
constexpr int16_t logIsReadFile = 3008;
constexpr int16_t ambiguousName = 3009;
constexpr int16_t noMoreDirectories = 4001;
constexpr int16_t noDirectoriesSelected = 4002;
constexpr int16_t noFilesSelected = 4003;
constexpr int16_t searchNotDefined = 4004;
constexpr int16_t searchNotFound = 4005;
constexpr int16_t directoryNotFound = 4006;
constexpr int16_t dataFileChanged = 4007;
constexpr int16_t recordWritten = 5001;
constexpr int16_t logClosed = 5002;
constexpr int16_t invalidConfigFile = 6001;
constexpr int16_t configFileCreated = 6002;
constexpr int16_t configFileReadOnly = 6003;
}  // namespace status

// One row of a message table; a table ends with the row {-1, nullptr}.
struct MessageEntry {
    int16_t code;
    const char* message;
};

// The program's message table and its end marker.
extern const MessageEntry MessageTable[];

// The text for code in table, or "Error %d" in a shared fallback buffer that
// the next miss overwrites. The walk stops at the end marker before comparing
// it, so -1 also falls back.
const char* lookupMessage(const MessageEntry* table, int code);

// lookupMessage on MessageTable.
const char* messageText(int code);
