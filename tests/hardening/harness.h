// What the hardening tests share: keys to queue, the release and reset of
// the state the program keeps between runs, reading the headless screen,
// and a fixture that runs the whole program in a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "common/chains.h"
#include "files/textstream.h"
#include "frame/program.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/log.h"
#include "ui/screens.h"

namespace harness {

namespace fs = std::filesystem;
namespace headless = platform::headless;
namespace faults = platform::faults;

// Keys to queue for a run, in order.
using KeySeq = std::vector<uint16_t>;

// The keys of `a`, then those of `b`.
inline KeySeq operator+(KeySeq a, const KeySeq& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The keys that type `text`.
inline KeySeq typed(const std::string& text) {
    KeySeq keys;
    for (unsigned char c : text) keys.push_back(c);
    return keys;
}

// `key`, `times` times.
inline KeySeq repeated(uint16_t key, int times) {
    return KeySeq(static_cast<size_t>(times), key);
}

// Releases every node of a recall list.
inline void releaseRecall(Node** recall) {
    Node* node = firstNode(*recall);
    while (node) removeStringNode(&node);
    *recall = nullptr;
}

// What the program holds between runs and never releases itself: its
// directory chain, the installed file list, the streams and the recall lists.
inline void releaseProgramState() {
    releaseDirectoryChain();
    freeFileChain(&fileHead);
    if (dataStream) closeTextStream(&dataStream);
    if (logStream) closeTextStream(&logStream);
    dataStream = logStream = nullptr;
    releaseRecall(&dateRecall);
    releaseRecall(&findRecall);
    releaseRecall(&logRecall);
    releaseRecall(&directoryRecall);
    directoryView = ListView();
    fileView = ListView();
}

// The globals as a fresh process has them, the default colours included.
inline void resetProgramGlobals() {
    statusCode = 0;
    ioStatus = 0;
    selectionDate[0] = previousSelectionDate[0] = searchString[0] = 0;
    indexFileIncomplete = false;
    colorElementIndex = 0;
    std::memcpy(colorConfig.signature, "PELCFG01", 8);
    for (int e = 0; e < screenElementCount; ++e) {
        colorConfig.colors[e][0] = screenElements[e].foreground;
        colorConfig.colors[e][1] = screenElements[e].background;
    }
}

// How a run ended: the program exited, it waited for a key after the last
// queued one, or the code returned.
enum class Ended { Exit, WaitingForKey, Returned };

struct Outcome {
    Ended how;
    int code;  // the exit code, for Ended::Exit
};

// Runs `code` and tells how it ended.
inline Outcome caught(const std::function<void()>& code) {
    try {
        code();
    } catch (const headless::ProgramExit& exit) {
        return {Ended::Exit, exit.code};
    } catch (const headless::KeysExhausted&) {
        return {Ended::WaitingForKey, 0};
    }
    return {Ended::Returned, 0};
}

// The text of a screen row (1-based) and of the message line at the bottom.
inline std::string screenRow(int row) {
    return headless::rowText(row);
}
inline std::string messageLine() {
    return screenRow(headless::rows());
}

// The text of the list row under the highlight bar, without the blank
// before it (empty when none).
inline std::string highlightedText() {
    uint8_t bar = static_cast<uint8_t>(colorConfig.colors[ListHighlight][1] << 4 |
                                       colorConfig.colors[ListHighlight][0]);
    for (int row = 3; row <= headless::rows() - 2; ++row)
        if (headless::attributeAt(row, 1) == bar) return screenRow(row).substr(1);
    return "";
}

// The whole program run in a fresh scratch directory, /tmp/<prefix> and six
// random lower-case letters, holding the data file, index and colour file.
class ProgramRun : public ::testing::Test {
protected:
    explicit ProgramRun(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        for (const char* name : {"PELDRA", "PELSRC", "PELNDX", "PELCFG"}) unsetenv(name);
        faults::clear();
        std::random_device random;
        const char letters[] = "abcdefghijklmnopqrstuvwxyz";
        do {
            std::string name = "/tmp/" + prefix_;
            for (int i = 0; i < 6; ++i) name += letters[random() % 26];
            root_ = name;
        } while (!fs::create_directory(root_));
        // Lower-case directory, upper-case names: the program hands the paths
        // over upper-cased and must find the directory whatever its case.
        data_ = root_ + "/CAT.TXT";
        index_ = root_ + "/CAT.X";
        config_ = root_ + "/PELDRA.CON";
    }
    void TearDown() override {
        faults::clear();
        releaseProgramState();
        resetProgramGlobals();
        headless::reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static std::string upper(std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }

    // One start of the program with the keys queued; `before` runs after the
    // state is reset and before the program starts (arming faults).
    Outcome run(const KeySeq& keys, const std::function<void()>& before = nullptr) {
        faults::clear();
        releaseProgramState();
        resetProgramGlobals();
        headless::reset();
        if (before) before();
        for (uint16_t key : keys) headless::pushKeys({key});
        std::string data = upper(data_), index = upper(index_), config = upper(config_);
        const char* argv[] = {"peldra", data.c_str(), index.c_str(), config.c_str(), nullptr};
        return caught([&] { runMainSequence(4, argv); });
    }

    // Goes on with a screen loop that a run left waiting for a key.
    static Outcome resume(void (*screen)(), const KeySeq& keys) {
        for (uint16_t key : keys) headless::pushKeys({key});
        return caught(screen);
    }

    void write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root_, data_, index_, config_;

private:
    std::string prefix_;
};

}  // namespace harness
