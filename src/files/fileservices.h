// Handle-level file services: thin wrappers over the platform's DOS-style
// calls that all follow one status rule: 0 for success, status::deviceNotReady
// when a critical error happened during the call, otherwise the DOS error
// number, with the translations noted on each operation.
#pragma once

#include <cstdint>

#include "platform/find_record.h"

// The status of the file-service call in progress; set to 0 before each call
// and to status::deviceNotReady by the critical-error handler. Meaningful only
// inside a call.
extern volatile int16_t ioStatus;

// The status of a call whose ioStatus was reset before it: a critical error
// during the call (ioStatus set by the handler) wins over the DOS error
// number the call returned. Records that number in ioStatus otherwise.
int16_t statusAfterCall(uint16_t error);

// The first entry matching pattern (attribute mask 17h) other than "." and
// "..". 0, status::fileNotFound, pathNotFound, noMoreFiles or deviceNotReady;
// record describes the entry on 0.
int16_t findFile(FindRecord* record, const char* pattern);
// accessMode platform::accessRead or accessReadWrite. *handle is -1 on failure.
int16_t openFile(int16_t* handle, const char* path, uint8_t accessMode);
// Creates (or empties) the file. status::fileNotFound becomes invalidFileName,
// pathNotFound becomes invalidDirectoryName.
int16_t createFile(int16_t* handle, const char* path, uint16_t attributes);
int16_t closeFile(int16_t handle);
// With countRead: 0 and the count (0 on failure). Without it:
// status::nothingRead when nothing was read, partlyRead when fewer than count
// bytes were.
int16_t readFile(int16_t handle, void* buffer, uint16_t count, uint16_t* countRead);
// With countWritten: status::insufficientDiskSpace when the disk took fewer
// than count bytes. Without it a short write goes unreported.
int16_t writeFile(int16_t handle, const void* buffer, uint16_t count, uint16_t* countWritten);
// writeFile with a count past 64 KB, the short write reported.
int16_t writeFileLong(int16_t handle, const void* buffer, uint32_t count);
// Positions the handle at offset bytes from the start.
int16_t seekFile(int16_t handle, uint64_t offset);
// The open file's packed time and date, as findFile gives them, and its
// size in full (a find record holds 32 bits of it).
int16_t fileStamp(int16_t handle, uint16_t* time, uint16_t* date, uint64_t* size);
int16_t deleteFile(const char* path);
