// Shared set-up for the fuzz targets: a headless screen and a scratch
// directory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/headless.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "text/ascii.h"

inline void fuzzScreen() {
    platform::headless::reset();
    detectDisplay();
    fitWindows(screenRows);
}

// Made once per process, on first use, and shared by later inputs. mkdtemp fills in the X's of the
// local array, so the name is copied out before that array goes.
inline const std::string& fuzzDirectory() {
    static std::string dir = [] {
        char pattern[] = "/tmp/pelfzXXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        return std::string(made);
    }();
    return dir;
}

inline void writeBytes(const std::string& path, const void* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    // An empty input may come with a null pointer; the file is then left empty.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

inline std::string upper(std::string s) {
    for (char& c : s) c = asciiUpper(c);
    return s;
}
