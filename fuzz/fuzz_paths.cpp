// Path expansion and splitting with random environments. The input is
// split at newlines: the first lines are NAME=VALUE settings, the last the
// location.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/locations.h"

namespace {

// The search stops at capacity, so a missing terminator is found without reading past the buffer;
// abort turns it into a crash the fuzzer reports.
void mustEnd(const char* buffer, size_t capacity) {
    if (!std::memchr(buffer, 0, capacity)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t at = 0;
    while (true) {
        size_t nl = input.find('\n', at);
        // An input without a newline still gives one line, so lines is never empty and
        // lines.back() below is valid.
        lines.push_back(input.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    std::vector<std::string> names;
    // The last line is left out as the location. With ten lines, the first eight are tried as
    // settings, the ninth is ignored and the tenth is the location.
    for (size_t i = 0; i + 1 < lines.size() && i < 8; ++i) {
        size_t eq = lines[i].find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string name = lines[i].substr(0, eq);
        if (name.find('\0') != std::string::npos) continue;
        std::string value = lines[i].substr(eq + 1);
        value = value.substr(0, value.find('\0'));
        setenv(name.c_str(), value.c_str(), 1);
        names.push_back(name);
    }
    std::string location = lines.back().substr(0, lines.back().find('\0'));
    const char* argv[] = {"peldra", location.c_str(), location.c_str(), location.c_str()};
    resolveFileLocations(4, argv);
    mustEnd(dataFilePath, 80);
    mustEnd(indexFilePath, 80);
    mustEnd(configFilePath, 80);
    char buffer[80];
    expandLogicalName(buffer, sizeof buffer, location.c_str());
    mustEnd(buffer, sizeof buffer);
    expandLogicalName(buffer, sizeof buffer, buffer);
    // The longest pieces that pass the checks below have 2, 65, 8 and 4 characters: 79 together,
    // which with the terminator just fill merged.
    char drive[3], directory[66], name[9], extension[5], merged[80];
    splitPath(location.c_str(), drive, directory, name, extension);
    mustEnd(drive, 3);
    mustEnd(directory, 66);
    mustEnd(name, 9);
    mustEnd(extension, 5);
    mergePath(merged, drive, directory, name, extension);
    mustEnd(merged, 80);
    // The environment outlives this call, so settings left in it would leak into the next input.
    for (const std::string& n : names) unsetenv(n.c_str());
    return 0;
}
