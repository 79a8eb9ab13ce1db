// DOS file services over POSIX: path mapping with case-insensitive lookup,
// handles as host file descriptors, DOS error numbers from errno, directory
// searches with DOS wildcards, and the critical-error callback.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace platform {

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

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The directory that holds the last component of a host path.
std::string parentOf(const std::string& path) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;  // "dir/" names dir itself
    size_t slash = path.rfind('/', end - 1);
    if (end == 0 || slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

uint16_t missingAt(const std::string& path) {
    return isDirectory(parentOf(path)) ? dos::fileNotFound : dos::pathNotFound;
}

// The DOS answer for errno after a call on `path` (empty for handle calls).
uint16_t dosErrorFor(int error, const std::string& path = std::string()) {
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
bool injected(faults::Kind kind, uint16_t* status, uint32_t* amount = nullptr) {
    uint16_t error = dos::accessDenied;
    uint32_t bytes = 0;
    if (!faults::strike(kind, &error, &bytes)) return false;
    if (amount) *amount = bytes;
    *status = (kind == faults::Kind::Device || error == dos::deviceNotReady) ? critical() : error;
    return true;
}

// A device-level or an open fault, for the calls that open a file.
bool openFaultStrikes(uint16_t* status) {
    return injected(faults::Kind::Device, status) || injected(faults::Kind::Open, status);
}
#endif

// ---------------------------------------------------------------------------
// Paths.

char foldAscii(char c) {
    return asciiUpper(c);
}

std::string joined(const std::string& directory, std::string_view name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

// The spelling under which `name` exists in `directory` ("" for the current
// one): the exact spelling, else the first case-insensitive match in byte
// order. False when there is none.
bool existingSpelling(const std::string& directory, std::string_view name, std::string* found) {
    struct stat info;
    std::string exact = joined(directory, name);
    if (lstat(exact.c_str(), &info) == 0) {
        *found = std::string(name);
        return true;
    }
    if (errno != ENOENT) return false;  // not a directory, too long, no access...
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return false;
    bool any = false;
    while (struct dirent* entry = readdir(dir)) {
        std::string_view candidate(entry->d_name);
        if (!asciiSameIgnoringCase(candidate, name)) continue;
        if (!any || candidate < std::string_view(*found)) *found = std::string(candidate);
        any = true;
    }
    closedir(dir);
    return any;
}

// Host paths as named: DOS forms of the user's locations and the host text
// each stands for.
struct KeptPath {
    char dos[80];
    char host[hostPathCapacity];
};
constexpr int keptPathSlots = 4;
KeptPath keptPaths[keptPathSlots];
int keptPathCount = 0;

const char* keptHostText(const char* dosPath) {
    if (!dosPath) return nullptr;
    for (int i = 0; i < keptPathCount; ++i)
        if (std::strcmp(keptPaths[i].dos, dosPath) == 0) return keptPaths[i].host;
    return nullptr;
}

// The host path for a DOS path. Relative paths stay relative.
std::string resolve(const char* dosPath) {
    if (const char* kept = keptHostText(dosPath)) dosPath = kept;
    std::string in = dosPath ? dosPath : "";
    std::replace(in.begin(), in.end(), '\\', '/');
    size_t at = 0;
    bool drive = in.size() >= 2 && in[1] == ':' &&
                 ((in[0] >= 'A' && in[0] <= 'Z') || (in[0] >= 'a' && in[0] <= 'z'));
    if (drive) at = 2;
    std::string out;
    if (at < in.size() && in[at] == '/') out.push_back('/');
    bool lost = false;  // a component is missing: nothing below it can exist
    while (at < in.size()) {
        size_t end = in.find('/', at);
        if (end == std::string::npos) end = in.size();
        std::string_view name(in.data() + at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        std::string spelling(name);
        if (name != "." && name != ".." && !lost) {
            std::string found;
            if (existingSpelling(out, name, &found)) {
                spelling = found;
            } else {
                lost = true;
            }
        }
        out = joined(out, spelling);
    }
    if (!in.empty() && in.back() == '/' && !out.empty() && out.back() != '/') out += '/';
    if (out.empty() && drive) out.push_back('.');
    return out;
}

// Runs a call that builds host paths; running out of memory on the way is
// dos::insufficientMemory, never an exception.
template <class Call>
uint16_t guarded(Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return dos::insufficientMemory;
    } catch (const std::length_error&) {
        return dos::insufficientMemory;
    }
}

// The absolute form of a host path that may not exist: its directory with
// the links and dots resolved where it exists, then the last component.
std::string absolute(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    size_t slash = trimmed.rfind('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : trimmed.substr(0, slash);
    std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    char real[PATH_MAX];
    if (realpath(directory.c_str(), real)) return joined(real, last);
    if (!trimmed.empty() && trimmed[0] == '/') return trimmed;
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? joined(here, trimmed) : trimmed;
}

// Whether two host paths stand for one file: the same device and inode
// when both exist, else the same absolute path.
bool sameHostFile(const std::string& first, const std::string& second) {
    struct stat x, y;
    if (stat(first.c_str(), &x) == 0 && stat(second.c_str(), &y) == 0)
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    return absolute(first) == absolute(second);
}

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

// ---------------------------------------------------------------------------
// Directory searches.

constexpr int searchSlots = 16;
constexpr uint8_t searchMark0 = 0xD7;
constexpr uint8_t searchMark1 = 0x5E;
constexpr uint8_t finishedSlot = 0xFF;

struct Search {
    uint32_t generation = 0;  // tells a reused slot from the search a record names
    std::string directory;
    std::vector<std::string> names;  // the matches in byte order
    uint8_t mask = 0;
};

Search searches[searchSlots];
int nextSearch = 0;
uint32_t generations = 0;

// record->reserved: mark (2 bytes), slot, generation (4), position (4).
void saveState(FindRecord* record, uint8_t slot, uint32_t generation, uint32_t position) {
    std::memset(record->reserved, 0, sizeof record->reserved);
    record->reserved[0] = searchMark0;
    record->reserved[1] = searchMark1;
    record->reserved[2] = slot;
    std::memcpy(record->reserved + 3, &generation, 4);
    std::memcpy(record->reserved + 7, &position, 4);
}

bool hasWildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// One part (name or extension) against its pattern: "*" takes the rest of
// the part, "?" one character or nothing once the part has ended.
bool partMatches(std::string_view pattern, std::string_view part) {
    size_t at = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (p == '?') {
            if (at < part.size()) ++at;
            continue;
        }
        if (at >= part.size() || foldAscii(p) != foldAscii(part[at])) return false;
        ++at;
    }
    return at == part.size();
}

void splitName(std::string_view name, std::string_view* base, std::string_view* extension) {
    size_t dot = name.rfind('.');
    if (name == "." || name == ".." || dot == std::string_view::npos) {
        *base = name;
        *extension = std::string_view();
    } else {
        *base = name.substr(0, dot);
        *extension = name.substr(dot + 1);
    }
}

bool wildcardMatches(std::string_view pattern, std::string_view name) {
    std::string_view patternBase, patternExtension, base, extension;
    splitName(pattern, &patternBase, &patternExtension);
    splitName(name, &base, &extension);
    return partMatches(patternBase, base) && partMatches(patternExtension, extension);
}

uint16_t packedTime(const struct tm& t) {
    return static_cast<uint16_t>(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
}

uint16_t packedDate(const struct tm& t) {
    return static_cast<uint16_t>((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
}

// The local modification time in DOS packed form, held to the years DOS knows.
void packModificationTime(time_t when, uint16_t* packedTimeOut, uint16_t* packedDateOut) {
    uint16_t time = 0, date = 1 << 5 | 1;  // 1980-01-01 0:00, the earliest DOS knows
    struct tm local;
    if (localtime_r(&when, &local)) {
        if (local.tm_year > 80 + 127) {  // past 2107: the latest DOS knows
            time = 23 << 11 | 59 << 5 | 29;
            date = 127 << 9 | 12 << 5 | 31;
        } else if (local.tm_year >= 80) {
            time = packedTime(local);
            date = packedDate(local);
        }
    }
    *packedTimeOut = time;
    *packedDateOut = date;
}

void fillRecord(FindRecord* record, const std::string& path, std::string_view name,
                const struct stat& info) {
    bool directory = S_ISDIR(info.st_mode);
    uint8_t attribute = directory ? attrDirectory : 0;
    // Read-only means this user may not write it; for directories DOS gives
    // the bit no such meaning, so they never carry it.
    if (!directory && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        attribute |= attrReadOnly;
    }
    record->attribute = attribute;

    uint16_t time = 0, date = 0;  // the record is packed: no pointers into it
    packModificationTime(info.st_mtime, &time, &date);
    record->time = time;
    record->date = date;
    record->size = static_cast<uint32_t>(info.st_size);
    std::memset(record->name, 0, sizeof record->name);
    std::memcpy(record->name, name.data(), std::min<size_t>(name.size(), 12));
}

bool describable(const struct stat& info) {
    return !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) <= 0xFFFFFFFFu;
}

bool statEntry(const std::string& path, struct stat* info) {
    return stat(path.c_str(), info) == 0 || lstat(path.c_str(), info) == 0;
}

// Reports the next entry of the slot's search that the mask admits.
uint16_t advance(uint8_t slot, uint32_t position, FindRecord* record) {
    Search& search = searches[slot];
    while (position < search.names.size()) {
        const std::string& name = search.names[position++];
        std::string path = joined(search.directory, name);
        struct stat info;
        if (!statEntry(path, &info)) continue;  // gone since the search began
        if (S_ISDIR(info.st_mode) && !(search.mask & attrDirectory)) continue;
        if (!describable(info)) continue;
        fillRecord(record, path, name, info);
        saveState(record, slot, search.generation, position);
        return 0;
    }
    search.names = std::vector<std::string>();
    search.directory.clear();
    saveState(record, finishedSlot, 0, 0);
    return dos::noMoreFiles;
}

// A search without wildcards: the one entry the pattern names.
uint16_t lookUpOne(const std::string& directory, const std::string& last,
                   const std::string& pattern, uint8_t mask, FindRecord* record) {
    if (last.empty()) return isDirectory(directory) ? dos::fileNotFound : dos::pathNotFound;
    std::string path = resolve(pattern.c_str());
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        // No entry of that name in an existing directory: no more files.
        uint16_t error = dosErrorFor(errno, path);
        return error == dos::fileNotFound ? dos::noMoreFiles : error;
    }
    if (S_ISDIR(info.st_mode) && !(mask & attrDirectory)) return dos::noMoreFiles;
    if (!describable(info)) return errFileTooLarge;
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    size_t slash = name.rfind('/');
    if (slash != std::string::npos && name.size() > 1) name.erase(0, slash + 1);
    fillRecord(record, path, name, info);
    saveState(record, finishedSlot, 0, 0);
    return 0;
}

uint16_t startSearch(const char* dosPattern, uint8_t mask, FindRecord* record) {
    // A kept path names one file, whatever characters its name holds.
    const char* kept = keptHostText(dosPattern);
    std::string pattern = kept ? kept : dosPattern ? dosPattern : "";
    std::replace(pattern.begin(), pattern.end(), '\\', '/');
    size_t split = pattern.rfind('/');
    if (split == std::string::npos) {
        split = (pattern.size() >= 2 && pattern[1] == ':') ? 1 : std::string::npos;
    }
    std::string directoryPart = split == std::string::npos ? "" : pattern.substr(0, split + 1);
    std::string last = pattern.substr(split == std::string::npos ? 0 : split + 1);
    std::string directory = resolve(directoryPart.c_str());

    if (kept || !hasWildcards(last)) return lookUpOne(directory, last, pattern, mask, record);

    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) {
        int error = errno;
        return error == ENOENT ? dos::pathNotFound : dosErrorFor(error, directory);
    }
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(dir)) {
        if (wildcardMatches(last, entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (names.empty()) return dos::noMoreFiles;
    std::sort(names.begin(), names.end());

    uint8_t slot = static_cast<uint8_t>(nextSearch);
    nextSearch = (nextSearch + 1) % searchSlots;
    Search& search = searches[slot];
    search.generation = ++generations;
    search.directory = directory;
    search.names = std::move(names);
    search.mask = mask;
    return advance(slot, 0, record);
}

}  // namespace

// ---------------------------------------------------------------------------

void setCriticalErrorHandler(CriticalErrorHandler handler) {
    criticalHandler = handler;
}

bool keepHostPath(const char* dosPath, const char* host) {
    if (!dosPath || !host) return true;
    // The same DOS path twice is fine when both texts stand for one file.
    if (const char* kept = keptHostText(dosPath)) {
        if (std::strcmp(kept, host) == 0) return true;
        bool same = false;
        guarded([&]() -> uint16_t {
            same = sameHostFile(resolve(kept), resolve(host));
            return 0;
        });
        return same;
    }
    if (keptPathCount == keptPathSlots) return false;
    KeptPath& entry = keptPaths[keptPathCount];
    if (std::strlen(dosPath) >= sizeof entry.dos || std::strlen(host) >= sizeof entry.host)
        return false;
    std::strcpy(entry.dos, dosPath);
    std::strcpy(entry.host, host);
    ++keptPathCount;
    return true;
}

void forgetHostPaths() {
    keptPathCount = 0;
}

void hostPath(const char* dosPath, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = '\0';
    guarded([&]() -> uint16_t {
        std::string path = resolve(dosPath);
        size_t length = std::min(path.size(), capacity - 1);
        std::memcpy(out, path.data(), length);
        out[length] = '\0';
        return 0;
    });
}

PathKind kindOf(const char* path) {
    PathKind kind = PathKind::missing;
    guarded([&]() -> uint16_t {
        std::string host = resolve(path);
        struct stat info;
        if (!host.empty() && stat(host.c_str(), &info) == 0)
            kind = S_ISDIR(info.st_mode) ? PathKind::directory : PathKind::other;
        return 0;
    });
    return kind;
}

bool anyName(const char* directory, bool (*visit)(const char* name, const void* context),
             const void* context) {
    bool any = false;
    guarded([&]() -> uint16_t {
        std::string host = resolve(directory);
        DIR* dir = opendir(host.empty() ? "." : host.c_str());
        if (!dir) return 0;
        while (struct dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (visit(entry->d_name, context)) {
                any = true;
                break;
            }
        }
        closedir(dir);
        return 0;
    });
    return any;
}

bool sameFile(const char* a, const char* b) {
    bool same = false;
    guarded([&]() -> uint16_t {
        same = sameHostFile(resolve(a), resolve(b));
        return 0;
    });
    return same;
}

bool folderReadOnly(const char* path) {
#ifdef PELDRA_FAULT_INJECTION
    if (faults::strike(faults::Kind::ReadOnlyFolder, nullptr, nullptr)) return true;
#endif
    bool readOnly = false;
    guarded([&]() -> uint16_t {
        std::string folder = parentOf(resolve(path));
        // The effective user's rights, as a create would meet them; a
        // read-only mount answers EROFS whoever asks.
        if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            readOnly = errno == EACCES || errno == EPERM || errno == EROFS;
        return 0;
    });
    return readOnly;
}

void absoluteHostPath(const char* dosPath, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    out[0] = '\0';
    guarded([&]() -> uint16_t {
        std::string host = resolve(dosPath);
        if (host.empty()) return 0;
        std::string path = absolute(host);
        if (path.size() < capacity) std::memcpy(out, path.c_str(), path.size() + 1);
        return 0;
    });
}

uint16_t makeFolders(const char* path) {
    return guarded([&]() -> uint16_t {
        std::string host = resolve(path);
        while (host.size() > 1 && host.back() == '/') host.pop_back();
        if (host.empty()) return dos::accessDenied;
        // Each folder from the top down; one that exists is left as it is.
        for (size_t end = host.find('/', 1);; end = host.find('/', end + 1)) {
            std::string folder = host.substr(0, end);
            if (!isDirectory(folder) && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
                return dos::accessDenied;
            if (end == std::string::npos) break;
        }
        return isDirectory(host) ? 0 : dos::accessDenied;
    });
}

uint16_t findFirst(const char* pattern, uint8_t attributeMask, FindRecord* record) {
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; injected(faults::Kind::Device, &status)) return status;
#endif
    return guarded([&] { return startSearch(pattern, attributeMask, record); });
}

uint16_t findNext(FindRecord* record) {
#ifdef PELDRA_FAULT_INJECTION
    if (uint16_t status; injected(faults::Kind::Device, &status)) return status;
#endif
    const uint8_t* state = record->reserved;
    if (state[0] != searchMark0 || state[1] != searchMark1 || state[2] >= searchSlots) {
        return dos::noMoreFiles;
    }
    uint8_t slot = state[2];
    uint32_t generation, position;
    std::memcpy(&generation, state + 3, 4);
    std::memcpy(&position, state + 7, 4);
    if (searches[slot].generation != generation) return dos::noMoreFiles;
    return guarded([&] { return advance(slot, position, record); });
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
        if (ftruncate(fd, 0) != 0) {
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
