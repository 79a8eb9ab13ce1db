// The way the data file is read, for one test: ReadPathOnly for tests of
// what reading it does (read failures, the reads counted): read, never
// mapped, as PELDRA_NO_MMAP=1 asks; MappedPathOnly for tests of the mapping,
// whatever the suite runs with. The setting before one comes back after it.
// residentKb: what of a mapping is in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

class ReadPathOnly {
public:
    explicit ReadPathOnly(bool read = true) {
        if (const char* was = std::getenv(name)) before_ = was;
        if (read)
            setenv(name, "1", 1);
        else
            unsetenv(name);
    }
    ~ReadPathOnly() {
        if (before_)
            setenv(name, before_->c_str(), 1);
        else
            unsetenv(name);
    }
    ReadPathOnly(const ReadPathOnly&) = delete;
    ReadPathOnly& operator=(const ReadPathOnly&) = delete;

private:
    static constexpr const char* name = "PELDRA_NO_MMAP";
    std::optional<std::string> before_;
};

class MappedPathOnly : public ReadPathOnly {
public:
    MappedPathOnly() : ReadPathOnly(false) {}
};

// The resident kilobytes of the mapping that begins at base
// (/proc/self/smaps), -1 when there is none: how much of a view the process
// holds.
inline long residentKb(const void* base) {
    std::ifstream smaps("/proc/self/smaps");
    char start[32];
    std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(base));
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.compare(0, std::strlen(start), start) == 0) inside = true;
        if (inside && line.compare(0, 4, "Rss:") == 0) return std::atol(line.c_str() + 4);
    }
    return -1;
}
