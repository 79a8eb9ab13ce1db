#include "frame/locations.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/platform.h"

char dataFilePath[80];
char indexFilePath[80];
char configFilePath[80];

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
    if (capacity == 0) return;
    copyUpper(dest, capacity, source);
    for (int pass = 0; pass < 8; ++pass) {
        char* colon = std::strchr(dest, ':');
        if (!colon || colon == dest) return;
        char name[256];
        size_t nameLength = static_cast<size_t>(colon - dest);
        if (nameLength >= sizeof name) return;
        std::memcpy(name, dest, nameLength);
        name[nameLength] = 0;
        const char* value = platform::environment(name);
        if (!value) return;
        char rest[80];
        copyUpper(rest, sizeof rest, colon + 1);  // at most 79 characters
        copyUpper(dest, capacity, value);
        size_t at = std::strlen(dest);
        const char* tail = rest;
        if (at > 0 && dest[at - 1] == '\\' && rest[0] == '\\') --at;
        copyUpper(dest + at, capacity - at, tail);
    }
}

void splitPath(const char* path, char* drive, char* directory, char* name, char* extension) {
    drive[0] = directory[0] = name[0] = extension[0] = 0;
    while (*path == ' ') ++path;
    char text[81];
    size_t length = strnlen(path, 80);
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
        if (*p == '\\' || *p == '/') lastSeparator = p;
    const char* last = lastSeparator ? lastSeparator + 1 : rest;
    auto copyCut = [](char* to, const char* from, size_t count, size_t limit) {
        if (count > limit) count = limit;
        std::memcpy(to, from, count);
        to[count] = 0;
    };
    if (std::strcmp(last, ".") == 0 || std::strcmp(last, "..") == 0) {
        copyCut(directory, rest, std::strlen(rest), 65);
        return;
    }
    copyCut(directory, rest, static_cast<size_t>(last - rest), 65);
    const char* dot = std::strrchr(last, '.');
    if (dot) {
        copyCut(extension, dot, std::strlen(dot), 4);
        copyCut(name, last, static_cast<size_t>(dot - last), 8);
    } else {
        copyCut(name, last, std::strlen(last), 8);
    }
}

void mergePath(char* path, const char* drive, const char* directory, const char* name,
               const char* extension) {
    char joined[2 + 66 + 1 + 9 + 5 + 1];
    size_t n = 0;
    if (drive[0]) {
        joined[n++] = drive[0];
        joined[n++] = ':';
    }
    size_t d = std::strlen(directory);
    if (d > 0) {
        std::memcpy(joined + n, directory, d);
        n += d;
        if (directory[d - 1] != '\\' && directory[d - 1] != '/') joined[n++] = '\\';
    }
    size_t k = std::strlen(name);
    std::memcpy(joined + n, name, k);
    n += k;
    size_t e = std::strlen(extension);
    std::memcpy(joined + n, extension, e);
    n += e;
    if (n > 79) n = 79;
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
    expandLogicalName(dataFilePath, 80, data ? data : "");
    expandLogicalName(indexFilePath, 80, index ? index : "");
    expandLogicalName(configFilePath, 80, config ? config : "");
    char dDrive[3], dDir[66], dName[9], dExt[5];
    char iDrive[3], iDir[66], iName[9], iExt[5];
    char cDrive[3], cDir[66], cName[9], cExt[5];
    splitPath(dataFilePath, dDrive, dDir, dName, dExt);
    splitPath(indexFilePath, iDrive, iDir, iName, iExt);
    splitPath(configFilePath, cDrive, cDir, cName, cExt);
    if (!dName[0]) std::strcpy(dName, "FILCAT");
    if (!dExt[0]) std::strcpy(dExt, ".IDX");
    if (!iDrive[0]) std::strcpy(iDrive, dDrive);
    if (!iDir[0]) std::strcpy(iDir, dDir);
    if (!iName[0]) std::strcpy(iName, dName);
    if (!iExt[0]) std::strcpy(iExt, ".X");
    if (!cDrive[0]) std::strcpy(cDrive, iDrive);
    if (!cDir[0]) std::strcpy(cDir, iDir);
    if (!cName[0]) std::strcpy(cName, "PELDRA");
    if (!cExt[0]) std::strcpy(cExt, ".CON");
    mergePath(dataFilePath, dDrive, dDir, dName, dExt);
    mergePath(indexFilePath, iDrive, iDir, iName, iExt);
    mergePath(configFilePath, cDrive, cDir, cName, cExt);
}
