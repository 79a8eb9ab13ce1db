// DOS file services over POSIX: handles as host file descriptors, with the
// check that a file opened for writing is none of those open already; DOS
// error numbers from errno, and the critical-error callback.
//
// Owns the critical-error handler and the list of open files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "platform/common/files_internal.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace platform {

namespace hostfiles {

namespace {

CriticalErrorHandler criticalHandler = nullptr;

// ---------------------------------------------------------------------------
// Error numbers.

// Failures of the medium or the device rather than of the request: on DOS
// these come through INT 24h, so the program's handler hears of them.
bool deviceLevel(int error) {
    switch (error) {
        case EIO:
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case EMEDIUMTYPE:
        case EROFS:
        case ESTALE:
        case EREMOTEIO:
            return true;
        default:
            return false;
    }
}

// errno -> DOS error number. ENOENT is decided by the path (fileNotFound or
// pathNotFound), and the device-level errors above never reach the table.
struct ErrorMapping {
    int error;
    uint16_t dos;
};
constexpr ErrorMapping errorTable[] = {
    {ENOTDIR, dos::pathNotFound},       // a component that should be a directory is a file
    {ELOOP, dos::pathNotFound},         // symbolic links going round
    {ENAMETOOLONG, dos::fileNotFound},  // no such name can exist
    {EACCES, dos::accessDenied},
    {EPERM, dos::accessDenied},
    {EISDIR, dos::accessDenied},  // a directory opened or removed as a file
    {ETXTBSY, dos::accessDenied},
    {EBUSY, dos::accessDenied},
    {EEXIST, dos::fileExists},
    {ENOSPC, dos::accessDenied},  // outside writes: the directory cannot grow,
    {EDQUOT, dos::accessDenied},  //   which DOS reports as access denied
    {EFBIG, dos::accessDenied},
    {EMFILE, dos::tooManyOpenFiles},
    {ENFILE, dos::tooManyOpenFiles},
    {EBADF, dos::invalidHandle},
    {ENOMEM, dos::insufficientMemory},
    {EINVAL, dos::accessDenied},
    {ESPIPE, dos::accessDenied},  // a seek on a pipe
    {EOVERFLOW, dos::accessDenied},
    {EAGAIN, dos::accessDenied},
    // anything else: dos::accessDenied
};

uint16_t critical() {
    if (criticalHandler) criticalHandler();
    return dos::generalFailure;
}

}  // namespace

// The DOS answer for errno after a call on `path` (empty for handle calls).
uint16_t dosErrorFor(int error, const std::string& path) {
    if (deviceLevel(error)) return critical();
    if (error == ENOENT) return path.empty() ? dos::fileNotFound : missingAt(path);
    for (const ErrorMapping& mapping : errorTable) {
        if (mapping.error == error) return mapping.dos;
    }
    return dos::accessDenied;
}

// ---------------------------------------------------------------------------
// Fault injection (test builds only).

#ifdef PELDRA_FAULT_INJECTION
// True when a fault of the kind strikes now; *status is what to report. An
// armed dos::deviceNotReady is a device-level failure.
bool injected(faults::Kind kind, uint16_t* status, uint32_t* amount) {
    uint16_t error = dos::accessDenied;
    uint32_t bytes = 0;
    if (!faults::strike(kind, &error, &bytes)) return false;
    if (amount) *amount = bytes;
    *status = (kind == faults::Kind::Device || error == dos::deviceNotReady) ? critical() : error;
    return true;
}

namespace {

// A device-level or an open fault, for the calls that open a file.
bool openFaultStrikes(uint16_t* status) {
    return injected(faults::Kind::Device, status) || injected(faults::Kind::Open, status);
}

}  // namespace
#endif

namespace {

// Only regular files are opened: a FIFO, a device, a socket or a directory
// is refused (access denied) before anything can block on it. The
// descriptor was opened without blocking; it blocks again from here on.
uint16_t regularOnly(int fd, const std::string& host) {
    struct stat info;
    int refused = fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (!refused && !S_ISREG(info.st_mode)) refused = EACCES;
    if (!refused) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) refused = errno;
    }
    if (!refused) return 0;
    close(fd);
    return dosErrorFor(refused, host);
}

// A failed open: a FIFO without a reader answers a write-only open made
// without blocking with ENXIO, which is no device failure but a refusal.
uint16_t openFailed(int error, const std::string& host) {
    struct stat info;
    if (error == ENXIO && stat(host.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) error = EACCES;
    return dosErrorFor(error, host);
}

// The files handed out by the open calls, so that a file opened for writing
// can be compared with every file the program already has open.
std::vector<int> openFiles;

// Whether fd is a file that one of openFiles also is (hard links, symbolic
// links, /proc/self/fd and /dev/fd aliases and bind mounts all meet here).
bool openAlready(int fd) {
    struct stat opened;
    if (fstat(fd, &opened) != 0) return false;
    for (int other : openFiles) {
        struct stat info;
        if (other != fd && fstat(other, &info) == 0 && info.st_dev == opened.st_dev &&
            info.st_ino == opened.st_ino)
            return true;
    }
    return false;
}

// A descriptor about to be written must not be one of the files open already.
uint16_t notOpenAlready(int fd) {
    if (!openAlready(fd)) return 0;
    close(fd);
    return errFileOpenAlready;
}

// Host fds become DOS handles; one that does not fit is given back. Files
// are remembered until closeHandle.
uint16_t handOut(int fd, int16_t* handle, bool file = true) {
    if (fd > INT16_MAX) {
        close(fd);
        return dos::tooManyOpenFiles;
    }
    if (file) openFiles.push_back(fd);
    *handle = static_cast<int16_t>(fd);
    return 0;
}

void forgetHandle(int fd) {
    openFiles.erase(std::remove(openFiles.begin(), openFiles.end(), fd), openFiles.end());
}

}  // namespace

}  // namespace hostfiles

using namespace hostfiles;

// ---------------------------------------------------------------------------

void setCriticalErrorHandler(CriticalErrorHandler handler) {
    criticalHandler = handler;
}

uint16_t openHandle(const char* path, uint8_t accessMode, int16_t* handle) {
    *handle = -1;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; openFaultStrikes(&status)) return status;
#endif
    // The upper bits carry DOS sharing and inheritance modes, which have no
    // meaning here.
    int flags;
    switch (accessMode & 7) {
        case 0:
            flags = O_RDONLY;
            break;
        case 1:
            flags = O_WRONLY;
            break;
        case 2:
            flags = O_RDWR;
            break;
        default:
            return dos::invalidAccessCode;
    }
    return guarded([&]() -> uint16_t {
        std::string host = resolve(path);
        int fd = open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return openFailed(errno, host);
        if (uint16_t refused = regularOnly(fd, host)) return refused;
        if (flags != O_RDONLY) {
            if (uint16_t refused = notOpenAlready(fd)) return refused;
        }
        return handOut(fd, handle);
    });
}

uint16_t createHandle(const char* path, uint16_t attributes, int16_t* handle) {
    *handle = -1;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; openFaultStrikes(&status)) return status;
#endif
    mode_t mode = (attributes & attrReadOnly) ? 0444 : 0666;
    return guarded([&]() -> uint16_t {
        std::string host = resolve(path);
        // What exists is looked at before it is truncated.
        int fd = open(host.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
        if (fd < 0) return openFailed(errno, host);
        if (uint16_t refused = regularOnly(fd, host)) return refused;
        if (uint16_t refused = notOpenAlready(fd)) return refused;
        // An empty file is left as it is: truncating it too would make the
        // file system write all that follows out at its close, as for a file
        // that replaced one with contents.
        struct stat info;
        bool empty = fstat(fd, &info) == 0 && info.st_size == 0;
        if (!empty && ftruncate(fd, 0) != 0) {
            int error = errno;
            close(fd);
            return dosErrorFor(error, host);
        }
        return handOut(fd, handle);
    });
}

uint16_t appendHandle(const char* path, int16_t* handle) {
    *handle = -1;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; openFaultStrikes(&status)) return status;
#endif
    return guarded([&]() -> uint16_t {
        std::string host = resolve(path);
        int fd = open(host.c_str(),
                      O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0) return openFailed(errno, host);
        if (uint16_t refused = regularOnly(fd, host)) return refused;
        if (uint16_t refused = notOpenAlready(fd)) return refused;
        return handOut(fd, handle);
    });
}

uint16_t openConsole(uint8_t accessMode, int16_t* handle) {
    *handle = -1;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; injected(faults::Kind::Device, &status)) return status;
#endif
    bool reading = accessMode == 0;
    int fd = open("/dev/tty", (reading ? O_RDONLY : O_WRONLY) | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) fd = fcntl(reading ? STDIN_FILENO : STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return dosErrorFor(errno);
    return handOut(fd, handle, false);
}

uint16_t closeHandle(int16_t handle) {
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status;
        injected(faults::Kind::Device, &status) || injected(faults::Kind::Close, &status)) {
        if (handle >= 0) {
            forgetHandle(handle);
            close(handle);
        }
        return status;
    }
#endif
    if (handle < 0) return dos::invalidHandle;
    forgetHandle(handle);
    // After EINTR the descriptor is gone on Linux all the same.
    if (close(handle) != 0 && errno != EINTR) return dosErrorFor(errno);
    return 0;
}

uint16_t readHandle(int16_t handle, void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status;
        injected(faults::Kind::Device, &status) || injected(faults::Kind::Read, &status)) {
        return status;
    }
#endif
    char* to = static_cast<char*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        size_t chunk = std::min<size_t>(count - total, SSIZE_MAX);
        ssize_t got = read(handle, to + total, chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            return dosErrorFor(errno);
        }
        if (got == 0) break;
        total += static_cast<uint32_t>(got);
        // The console hands over a line at a time, as on DOS.
        if (total < count && isatty(handle)) break;
    }
    *done = total;
    return 0;
}

uint16_t writeHandle(int16_t handle, const void* buffer, uint32_t count, uint32_t* done) {
    *done = 0;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status;
        injected(faults::Kind::Device, &status) || injected(faults::Kind::Write, &status)) {
        return status;
    }
    uint16_t ignored;
    uint32_t amount = 0;
    if (injected(faults::Kind::ShortWrite, &ignored, &amount)) count = std::min(count, amount);
#endif
    const char* from = static_cast<const char*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        size_t chunk = std::min<size_t>(count - total, SSIZE_MAX);
        ssize_t put = write(handle, from + total, chunk);
        if (put < 0) {
            int error = errno;
            if (error == EINTR) continue;
            // A full disk (or a file that may grow no further) is a short
            // count, not an error.
            if (error == ENOSPC || error == EDQUOT || error == EFBIG) break;
            return dosErrorFor(error);
        }
        if (put == 0) break;
        total += static_cast<uint32_t>(put);
    }
    *done = total;
    return 0;
}

uint16_t seekHandle(int16_t handle, uint64_t offset) {
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status;
        injected(faults::Kind::Device, &status) || injected(faults::Kind::Seek, &status)) {
        return status;
    }
#endif
    // Past what off_t holds (a build without large file offsets).
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return errFileTooLarge;
    if (lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) return dosErrorFor(errno);
    return 0;
}

uint16_t deviceInfo(int16_t handle, uint16_t* info) {
    *info = 0;
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; injected(faults::Kind::Device, &status)) return status;
#endif
    struct stat file;
    if (fstat(handle, &file) != 0) return dosErrorFor(errno);
    if (S_ISCHR(file.st_mode)) {
        *info = isatty(handle) ? 0x80 | 0x01 | 0x02 : 0x80;
    } else if (S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode)) {
        *info = 0x80;
    }
    // Files (and block devices, which read like files) are on drive 0.
    return 0;
}

uint16_t handleStamp(int16_t handle, uint16_t* time, uint16_t* date, uint64_t* size) {
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; injected(faults::Kind::Device, &status)) return status;
#endif
    struct stat file;
    if (fstat(handle, &file) != 0) return dosErrorFor(errno);
    packModificationTime(file.st_mtime, time, date);
    *size = static_cast<uint64_t>(file.st_size);
    return 0;
}

uint16_t deleteFile(const char* path) {
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; injected(faults::Kind::Device, &status)) return status;
#endif
    return guarded([&]() -> uint16_t {
        std::string host = resolve(path);
        if (unlink(host.c_str()) != 0) return dosErrorFor(errno, host);
        return 0;
    });
}

}  // namespace platform
