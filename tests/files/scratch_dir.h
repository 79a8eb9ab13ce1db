// A fresh directory under /tmp for one test's fixtures, removed with it. The
// name is short and lower case, so that a path handed over upper-cased, as
// the program hands paths over, is found again only through the platform's
// case-insensitive resolution.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "text/ascii.h"

class ScratchDir {
public:
    ScratchDir() {
        std::random_device random;
        const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (;;) {
            std::string name = "/tmp/pl";
            for (int i = 0; i < 6; ++i) name += letters[random() % 36];
            if (std::filesystem::create_directory(name)) {
                root_ = name;
                return;
            }
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // The host path of name inside the directory (the directory itself for "").
    std::string path(const std::string& name = "") const {
        return name.empty() ? root_ : root_ + "/" + name;
    }
    // The same path upper-cased.
    std::string dos(const std::string& name = "") const {
        std::string text = path(name);
        for (char& c : text) c = asciiUpper(c);
        return text;
    }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

private:
    std::string root_;
};
