// The way the data file is read, for one test: ReadPathOnly for tests of
// what reading it does (read failures, the reads counted): read, never
// mapped, as PELDRA_NO_MMAP=1 asks; MappedPathOnly for tests of the mapping,
// whatever the suite runs with. The setting before one comes back after it.
#pragma once

#include <cstdlib>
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
