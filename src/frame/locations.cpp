#include "frame/locations.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frame/status.h"
#include "platform/platform.h"
#include "text/ascii.h"

char dataFilePath[pathCapacity];
char indexFilePath[pathCapacity];
char configFilePath[pathCapacity];
bool dataLocationGiven = false;
bool indexLocationGiven = false;
bool indexInCache = false;

namespace {

// The location whose DOS form already stood for another host file, if any.
bool ambiguous = false;
FileErrorKind ambiguousKind = DataRead;
// The index file's name was taken from the data file's.
bool indexNameDerived = false;

// Copies at most capacity - 1 characters as they are; always ends with a
// zero (nothing is written for capacity 0). Works in place.
void copyAsIs(char* dest, size_t capacity, const char* source) {
    if (capacity == 0) return;
    size_t n = strnlen(source, capacity - 1);
    std::memmove(dest, source, n);
    dest[n] = 0;
}

using Copy = void (*)(char*, size_t, const char*);

// The logical-name expansion, with a copy that upper-cases (the DOS form) or
// keeps the text as it is (the host text). The name before the colon is
// looked up upper-cased in both; the rest keeps at most restLimit characters.
void expandWith(Copy copy, char* dest, size_t capacity, const char* source, size_t restLimit) {
    if (capacity == 0) return;
    copy(dest, capacity, source);
    for (int pass = 0; pass < 8; ++pass) {
        char* colon = std::strchr(dest, ':');
        if (!colon || colon == dest) return;
        char name[256];
        size_t nameLength = static_cast<size_t>(colon - dest);
        if (nameLength >= sizeof name) return;
        copyUpper(name, nameLength + 1, dest);
        const char* value = platform::environment(name);
        if (!value) return;
        static char rest[platform::hostPathCapacity];
        copy(rest, restLimit + 1 < sizeof rest ? restLimit + 1 : sizeof rest, colon + 1);
        copy(dest, capacity, value);
        size_t at = std::strlen(dest);
        if (at > 0 && dest[at - 1] == '\\' && rest[0] == '\\') --at;
        copy(dest + at, capacity - at, rest);
    }
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// A location's host text split like splitPath, without the cuts and with
// the case kept (no leading blanks are skipped: they are part of a name).
struct HostParts {
    char drive[driveLimit + 1];
    char directory[platform::hostPathCapacity];
    char name[platform::hostPathCapacity];
    char extension[platform::hostPathCapacity];
};

void splitHost(const char* text, HostParts* parts) {
    parts->drive[0] = parts->directory[0] = parts->name[0] = parts->extension[0] = 0;
    const char* rest = text;
    if (text[0] && text[1] == ':') {
        parts->drive[0] = text[0];
        parts->drive[1] = ':';
        parts->drive[2] = 0;
        rest = text + 2;
    }
    const char* last = rest;
    for (const char* p = rest; *p; ++p)
        if (isSeparator(*p)) last = p + 1;
    if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        copyAsIs(parts->directory, sizeof parts->directory, rest);
        return;
    }
    copyAsIs(parts->directory, static_cast<size_t>(last - rest) + 1, rest);
    const char* dot = std::strrchr(last, '.');
    copyAsIs(parts->name, dot ? static_cast<size_t>(dot - last) + 1 : sizeof parts->name, last);
    if (dot) copyAsIs(parts->extension, sizeof parts->extension, dot);
}

void mergeHost(char* out, const HostParts& parts) {
    size_t d = std::strlen(parts.directory);
    bool separator = d > 0 && !isSeparator(parts.directory[d - 1]);
    size_t n = 0;
    auto put = [&](const char* text) {
        copyAsIs(out + n, platform::hostPathCapacity - n, text);
        n += std::strlen(out + n);
    };
    out[0] = 0;
    put(parts.drive);
    put(parts.directory);
    if (separator) put("/");
    put(parts.name);
    put(parts.extension);
}

// One location in both forms.
struct Location {
    bool existing;  // the location as given names an existing file: it opens as it is
    bool cut;       // the DOS form lost the end of the location to the cut at 79 characters
    char host[platform::hostPathCapacity];
    HostParts hostParts;
    char drive[driveLimit + 1], directory[directoryLimit + 1], name[nameLimit + 1],
        extension[extensionLimit + 1];
};
Location locations[3];

// A part left empty takes the default, in each form (the DOS form can lack
// a part that the cut at 79 characters took and the host text has).
void fill(char* dosPart, char* hostPart, size_t hostCapacity, const char* dosValue,
          const char* hostValue) {
    if (!dosPart[0]) std::strcpy(dosPart, dosValue);
    if (!hostPart[0]) copyAsIs(hostPart, hostCapacity, hostValue);
}

// An empty drive or directory is taken from the location the defaults
// follow (none for the data file).
void inherit(Location* at, const Location* from) {
    if (!from) return;
    HostParts& h = at->hostParts;
    fill(at->drive, h.drive, sizeof h.drive, from->drive, from->hostParts.drive);
    fill(at->directory, h.directory, sizeof h.directory, from->directory,
         from->hostParts.directory);
}

// Expands the location into its DOS path and its host text, splits both and
// completes the drive and directory. What it then names in that directory
// decides the rest: an existing file opens as it is, without the default
// name or extension; an existing directory is taken as the directory.
void prepare(const char* given, char* dosPath, Location* at, const Location* from) {
    expandLogicalName(dosPath, pathCapacity, given);
    expandWith(copyAsIs, at->host, sizeof at->host, given, sizeof at->host - 1);
    at->cut = std::strlen(at->host) > std::strlen(dosPath);
    splitPath(dosPath, at->drive, at->directory, at->name, at->extension);
    splitHost(at->host, &at->hostParts);
    inherit(at, from);
    at->existing = false;
    HostParts& h = at->hostParts;
    if (!h.name[0] && !h.extension[0]) return;
    static char candidate[platform::hostPathCapacity];
    mergeHost(candidate, h);
    platform::PathKind kind = platform::kindOf(candidate);
    if (kind == platform::PathKind::other) {
        at->existing = true;
        copyAsIs(at->host, sizeof at->host, candidate);
    } else if (kind == platform::PathKind::directory) {
        // In the style of the location's own separators.
        size_t dosLength = std::strlen(dosPath);
        if (dosLength + 1 < pathCapacity)
            std::strcat(dosPath, std::strchr(dosPath, '/') ? "/" : "\\");
        splitPath(dosPath, at->drive, at->directory, at->name, at->extension);
        h.drive[0] = h.name[0] = h.extension[0] = 0;
        copyAsIs(h.directory, sizeof h.directory - 1, candidate);
        std::strcat(h.directory, "/");
        inherit(at, from);
    }
}

}  // namespace

void copyUpper(char* dest, size_t capacity, const char* source) {
    if (capacity == 0) return;
    size_t n = 0;
    for (; n + 1 < capacity && source[n]; ++n) {
        char c = source[n];
        dest[n] = asciiUpper(c);
    }
    dest[n] = 0;
}

void expandLogicalName(char* dest, size_t capacity, const char* source) {
    expandWith(copyUpper, dest, capacity, source, pathCapacity - 1);
}

void splitPath(const char* path, char* drive, char* directory, char* name, char* extension) {
    drive[0] = directory[0] = name[0] = extension[0] = 0;
    while (*path == ' ') ++path;
    char text[pathCapacity + 1];
    size_t length = strnlen(path, pathCapacity);
    std::memcpy(text, path, length);
    text[length] = 0;
    const char* rest = text;
    if (length >= 2 && text[1] == ':') {
        drive[0] = text[0];
        drive[1] = ':';
        drive[2] = 0;
        rest = text + 2;
    }
    const char* lastSeparator = nullptr;
    for (const char* p = rest; *p; ++p)
        if (isSeparator(*p)) lastSeparator = p;
    const char* last = lastSeparator ? lastSeparator + 1 : rest;
    auto copyCut = [](char* to, const char* from, size_t count, size_t limit) {
        if (count > limit) count = limit;
        std::memcpy(to, from, count);
        to[count] = 0;
    };
    if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        copyCut(directory, rest, std::strlen(rest), directoryLimit);
        return;
    }
    copyCut(directory, rest, static_cast<size_t>(last - rest), directoryLimit);
    const char* dot = std::strrchr(last, '.');
    if (dot) {
        copyCut(extension, dot, std::strlen(dot), extensionLimit);
        copyCut(name, last, static_cast<size_t>(dot - last), nameLimit);
    } else {
        copyCut(name, last, std::strlen(last), nameLimit);
    }
}

void mergePath(char* path, const char* drive, const char* directory, const char* name,
               const char* extension) {
    char joined[driveLimit + directoryLimit + 1 + nameLimit + extensionLimit + 1];
    size_t n = 0;
    if (drive[0]) {
        joined[n++] = drive[0];
        joined[n++] = ':';
    }
    size_t d = std::strlen(directory);
    if (d > 0) {
        std::memcpy(joined + n, directory, d);
        n += d;
        if (!isSeparator(directory[d - 1])) joined[n++] = '\\';
    }
    size_t k = std::strlen(name);
    std::memcpy(joined + n, name, k);
    n += k;
    size_t e = std::strlen(extension);
    std::memcpy(joined + n, extension, e);
    n += e;
    if (n > pathCapacity - 1) n = pathCapacity - 1;
    std::memcpy(path, joined, n);
    path[n] = 0;
}

void resolveFileLocations(int argc, const char* const* argv) {
    const char* data = platform::environment("PELSRC");
    const char* index = platform::environment("PELNDX");
    const char* config = platform::environment("PELCFG");
    if (argc > 1) data = argv[1];
    if (argc > 2) index = argv[2];
    if (argc > 3) config = argv[3];
    dataLocationGiven = data != nullptr;
    indexLocationGiven = index != nullptr;
    indexInCache = false;
    Location& d = locations[0];
    Location& i = locations[1];
    Location& c = locations[2];
    constexpr size_t host = platform::hostPathCapacity;
    HostParts &dh = d.hostParts, &ih = i.hostParts, &ch = c.hostParts;
    // In this order, so that each later rule sees the results of the
    // earlier ones. The index and the configuration file follow the data
    // file's host directory, under the names the DOS form derives.
    prepare(data ? data : "", dataFilePath, &d, nullptr);
    fill(d.name, dh.name, host, "FILCAT", "FILCAT");
    fill(d.extension, dh.extension, host, ".IDX", ".IDX");
    prepare(index ? index : "", indexFilePath, &i, &d);
    indexNameDerived = !i.name[0];
    // Where the cut left the DOS form with a directory's name in place of
    // the data file's, the index takes the data file's own name, cut to 8:
    // a directory's name would serve every file the directory holds.
    char own[nameLimit + 1];
    if (d.cut)
        copyUpper(own, sizeof own, dh.name);
    else
        std::strcpy(own, d.name);
    fill(i.name, ih.name, host, own, own);
    fill(i.extension, ih.extension, host, ".X", ".X");
    prepare(config ? config : "", configFilePath, &c, &i);
    fill(c.name, ch.name, host, "PELDRA", "PELDRA");
    fill(c.extension, ch.extension, host, ".CON", ".CON");
    char* paths[] = {dataFilePath, indexFilePath, configFilePath};
    platform::forgetHostPaths();
    ambiguous = false;
    for (int n = 0; n < 3; ++n) {
        Location& at = locations[n];
        mergePath(paths[n], at.drive, at.directory, at.name, at.extension);
        if (!at.existing) mergeHost(at.host, at.hostParts);
        if (!platform::keepHostPath(paths[n], at.host) && !ambiguous) {
            ambiguous = true;
            ambiguousKind = n == 0 ? DataRead : n == 1 ? IndexRead : ConfigRead;
        }
    }
}

namespace {

// The name part a file name is cut to (its text up to the last dot, upper
// case, at most nameLimit characters), and whether anything was cut.
bool cutName(const char* fileName, char* out) {
    const char* dot = std::strrchr(fileName, '.');
    size_t stem =
        dot && dot != fileName ? static_cast<size_t>(dot - fileName) : std::strlen(fileName);
    copyUpper(out, (stem < nameLimit ? stem : nameLimit) + 1, fileName);
    return stem > nameLimit;
}

struct CutQuery {
    const char* name;  // the data file's host name, as the directory spells it
    const char* cut;   // its name part as cut
    bool nameWasCut;
    const char* index;  // the index file's name
};

// Another name that the default index would serve as well: one with the
// same cut where either was cut, or the data file's name in another case.
bool sameCutAsData(const char* entry, const void* context) {
    const CutQuery& query = *static_cast<const CutQuery*>(context);
    if (std::strcmp(entry, query.name) == 0) return false;
    char upper[nameLimit + extensionLimit + 2];
    copyUpper(upper, sizeof upper, entry);
    if (std::strlen(entry) < sizeof upper && std::strcmp(upper, query.index) == 0) return false;
    if (asciiSameIgnoringCase(entry, query.name)) return true;
    char cut[nameLimit + 1];
    bool entryWasCut = cutName(entry, cut);
    return (query.nameWasCut || entryWasCut) && std::strcmp(cut, query.cut) == 0;
}

// Whether the index name taken from the data file's name would serve
// another file of the data file's host directory as well: two host names
// with the same cut, or two that differ in case alone.
bool indexNameShared() {
    if (!indexNameDerived) return false;
    // The data file as it is spelt on disk, so that it is not taken for
    // another file in another case.
    static char directory[platform::hostPathCapacity];
    platform::hostPath(dataFilePath, directory, sizeof directory);
    char* name = directory;
    for (char* p = directory; *p; ++p)
        if (isSeparator(*p)) name = p + 1;
    if (!*name) return false;
    static char fileName[platform::hostPathCapacity];
    copyAsIs(fileName, sizeof fileName, name);
    if (name == directory)
        copyAsIs(directory, sizeof directory, ".");
    else
        *name = 0;
    name = fileName;
    const Location& i = locations[1];
    char cut[nameLimit + 1];
    char index[nameLimit + extensionLimit + 1];
    std::snprintf(index, sizeof index, "%s%s", i.name, i.extension);
    CutQuery query{name, cut, cutName(name, cut), index};
    if (std::strcmp(cut, i.name) != 0) return false;  // the name came from elsewhere
    return platform::anyName(directory, sameCutAsData, &query);
}

}  // namespace

bool namesUnambiguous(int* code, FileErrorKind* kind, bool withConfig) {
    *code = 0;
    bool clash = ambiguous && (withConfig || ambiguousKind != ConfigRead);
    FileErrorKind clashKind = ambiguousKind;
    if (!clash && indexNameShared()) {
        clash = true;
        clashKind = IndexRead;
    }
    if (clash) {
        *code = status::ambiguousName;
        *kind = clashKind;
    }
    return !clash;
}

bool locationsUsable(int* code, FileErrorKind* kind) {
    if (!namesUnambiguous(code, kind, true)) return false;
    if (platform::sameFile(indexFilePath, dataFilePath)) {
        *code = status::indexIsDataFile;
        *kind = IndexRead;
    } else if (platform::sameFile(configFilePath, dataFilePath) ||
               platform::sameFile(configFilePath, indexFilePath)) {
        *code = status::configIsReadFile;
        *kind = ConfigRead;
    }
    return *code == 0;
}

bool isReadFile(const char* path) {
    for (const char* read : {dataFilePath, indexFilePath, configFilePath})
        if (platform::sameFile(path, read)) return true;
    return false;
}

namespace {

// FNV-1a, 64 bits: the same for a path in every run and every build.
uint64_t pathHash(const char* text) {
    uint64_t hash = 14695981039346656037u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        hash ^= *p;
        hash *= 1099511628211u;
    }
    return hash;
}

// The most of the data file's name that the cache's file name keeps, in
// bytes: with the hash the name stays far below the 255 a folder allows.
constexpr size_t cacheNameLimit = 200;

}  // namespace

char cachedDataHost[platform::hostPathCapacity];

bool cacheIndexPath(const char* dataHost, char* out, size_t capacity) {
    const char* folder = platform::environment("XDG_CACHE_HOME");
    const char* below = "";
    if (!folder || folder[0] != '/') {
        folder = platform::environment("HOME");
        below = "/.cache";
        if (!folder || folder[0] != '/') return false;
    }
    size_t folderLength = std::strlen(folder);
    while (folderLength > 0 && folder[folderLength - 1] == '/') --folderLength;
    const char* name = dataHost;
    for (const char* p = dataHost; *p; ++p)
        if (*p == '/') name = p + 1;
    size_t nameLength = std::strlen(name);
    if (nameLength > cacheNameLimit) {
        nameLength = cacheNameLimit;
        // Not inside a UTF-8 sequence.
        while (nameLength > 0 && (static_cast<unsigned char>(name[nameLength]) & 0xC0) == 0x80)
            --nameLength;
    }
    int length =
        std::snprintf(out, capacity, "%.*s%s/peldra/%.*s-%016llx.x", static_cast<int>(folderLength),
                      folder, below, static_cast<int>(nameLength), name,
                      static_cast<unsigned long long>(pathHash(dataHost)));
    return length > 0 && static_cast<size_t>(length) < capacity;
}

bool moveIndexToCache() {
    if (indexLocationGiven || indexInCache || !platform::folderReadOnly(indexFilePath))
        return false;
    platform::absoluteHostPath(dataFilePath, cachedDataHost, sizeof cachedDataHost);
    static char cache[platform::hostPathCapacity];
    if (!cachedDataHost[0] || !cacheIndexPath(cachedDataHost, cache, sizeof cache)) return false;
    static char folder[platform::hostPathCapacity];
    std::strcpy(folder, cache);
    *std::strrchr(folder, '/') = 0;
    if (platform::makeFolders(folder) != 0) return false;
    char dosPath[pathCapacity];
    copyUpper(dosPath, sizeof dosPath, cache);
    if (!platform::keepHostPath(dosPath, cache)) return false;
    std::strcpy(indexFilePath, dosPath);
    indexInCache = true;
    return true;
}
