/*
 * Wraps the platform's file calls so that each returns 0 or a status code. Every wrapper clears
 * ioStatus, makes its call and passes the call's error through statusAfterCall. The clearing has
 * to come before the call, or a code left by an earlier operation would be returned for this one.
 * Reads and writes can also turn a short transfer into a status, even though the call itself
 * reported no error.
 */
#include "files/fileservices.h"

#include <cstring>

#include "frame/status.h"
#include "platform/platform.h"

volatile int16_t ioStatus = 0;

int16_t statusAfterCall(uint16_t error) {
    // A code put in ioStatus since it was cleared wins over the call's own: 7 there and error 5
    // give 7, while 0 and 5 give 5.
    if (ioStatus == 0 && error != 0) ioStatus = static_cast<int16_t>(error);
    return ioStatus;
}

namespace {

bool isDotEntry(const FindRecord& record) {
    return std::strcmp(record.name, ".") == 0 || std::strcmp(record.name, "..") == 0;
}

}  // namespace

int16_t findFile(FindRecord* record, const char* pattern) {
    ioStatus = 0;
    int16_t status =
        statusAfterCall(platform::findFirst(pattern, platform::searchAttributes, record));
    // Ends at the first entry that is neither "." nor "..", or with the status of findNext when
    // there are no more.
    while (status == 0 && isDotEntry(*record)) {
        ioStatus = 0;
        status = statusAfterCall(platform::findNext(record));
    }
    return status;
}

int16_t openFile(int16_t* handle, const char* path, uint8_t accessMode) {
    ioStatus = 0;
    int16_t status = statusAfterCall(platform::openHandle(path, accessMode, handle));
    // Overwrites whatever the failed call left in handle, so that it can't pass for an open file.
    if (status != 0) *handle = -1;
    return status;
}

int16_t createFile(int16_t* handle, const char* path, uint16_t attributes) {
    ioStatus = 0;
    int16_t status = statusAfterCall(platform::createHandle(path, attributes, handle));
    if (status != 0) *handle = -1;
    // Only the returned value is translated; ioStatus keeps the code from the call.
    if (status == status::fileNotFound) return status::invalidFileName;
    if (status == status::pathNotFound) return status::invalidDirectoryName;
    return status;
}

int16_t closeFile(int16_t handle) {
    ioStatus = 0;
    return statusAfterCall(platform::closeHandle(handle));
}

int16_t readFile(int16_t handle, void* buffer, uint16_t count, uint16_t* countRead) {
    ioStatus = 0;
    uint32_t done = 0;
    int16_t status = statusAfterCall(platform::readHandle(handle, buffer, count, &done));
    if (status != 0) {
        if (countRead) *countRead = 0;
        return status;
    }
    // With countRead a short read is a success: 40 bytes of 100 give 0 and a count of 40, which
    // the caller must compare itself.
    if (countRead) {
        *countRead = static_cast<uint16_t>(done);
        return 0;
    }
    // Without countRead the status has to tell: 40 of 100 is partlyRead, 0 of 100 is nothingRead,
    // and asking for 0 bytes succeeds.
    if (done != count) return done == 0 ? status::nothingRead : status::partlyRead;
    return 0;
}

int16_t writeFile(int16_t handle, const void* buffer, uint16_t count, uint16_t* countWritten) {
    ioStatus = 0;
    uint32_t done = 0;
    int16_t status = statusAfterCall(platform::writeHandle(handle, buffer, count, &done));
    if (!countWritten) return status;
    if (status != 0) {
        *countWritten = 0;
        return status;
    }
    *countWritten = static_cast<uint16_t>(done);
    // The count is already stored, so the caller learns how much was written along with the
    // status.
    if (done < count) return status::insufficientDiskSpace;
    return 0;
}

int16_t writeFileLong(int16_t handle, const void* buffer, uint32_t count) {
    ioStatus = 0;
    uint32_t done = 0;
    int16_t status = statusAfterCall(platform::writeHandle(handle, buffer, count, &done));
    // An error from the call comes first; the count is compared only when the call reported none.
    if (status == 0 && done < count) return status::insufficientDiskSpace;
    return status;
}

int16_t seekFile(int16_t handle, uint64_t offset) {
    ioStatus = 0;
    return statusAfterCall(platform::seekHandle(handle, offset));
}

int16_t deleteFile(const char* path) {
    ioStatus = 0;
    return statusAfterCall(platform::deleteFile(path));
}

int16_t fileStamp(int16_t handle, uint16_t* time, uint16_t* date, uint64_t* size) {
    ioStatus = 0;
    return statusAfterCall(platform::handleStamp(handle, time, date, size));
}
