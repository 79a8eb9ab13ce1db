// The one harness of the tests that run the whole program in-process on the
// headless backend: a catalogue written into a scratch directory and
// indexed, keys queued, runMainSequence run until it exits or waits for a
// key that is not there; then the screen and the files are read. Everything
// the program leaves allocated is released afterwards (releaseProgramState),
// so that the leak checker stays quiet.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/scratch_dir.h"
#include "files/textstream.h"
#include "frame/program.h"
#include "frame/state.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/log.h"
#include "ui/screens.h"

namespace scenario {

namespace headless = platform::headless;

// How a run ended: the program exited (with its exit code), it waited for
// a key after the last one queued, or the code returned.
enum class Ended { Exit, WaitingForKey, Returned };

struct Outcome {
    Ended how;
    int code = 0;  // the exit code, for Ended::Exit
    bool operator==(const Outcome&) const = default;
};

inline constexpr Outcome waitedForKey{Ended::WaitingForKey};
inline constexpr Outcome returned{Ended::Returned};
constexpr Outcome exited(int code) {
    return {Ended::Exit, code};
}

// How a failed comparison shows an outcome.
inline void PrintTo(const Outcome& outcome, std::ostream* out) {
    switch (outcome.how) {
        case Ended::Exit:
            *out << "exited(" << outcome.code << ")";
            break;
        case Ended::WaitingForKey:
            *out << "waitedForKey";
            break;
        case Ended::Returned:
            *out << "returned";
            break;
    }
}

// Runs code and tells how it ended.
template <class Code>
Outcome outcomeOf(Code&& code) {
    try {
        code();
    } catch (const headless::ProgramExit& exit) {
        return exited(exit.code);
    } catch (const headless::KeysExhausted&) {
        return waitedForKey;
    }
    return returned;
}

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

// One catalogue line: directory, file name, size, type, date, description.
inline std::string line(const std::string& directory, const std::string& name,
                        const std::string& size, const std::string& type, const std::string& date,
                        const std::string& description) {
    return directory + ",," + name + ",," + size + "," + type + "," + date + "," + description +
           "\n";
}

// The file list's display line of a file: 79 characters.
inline std::string fileLine(std::string name, const std::string& size, std::string type,
                            std::string date, std::string description) {
    name.resize(12, ' ');
    type.resize(1, ' ');
    date.resize(6, ' ');
    description.resize(46, ' ');
    return name + " " + std::string(7 - size.size(), ' ') + size + "  " + type + "  " + date +
           "  " + description;
}

// A list row as painted from column 1: a blank and the text, `width` wide.
inline std::string listRow(const std::string& text, size_t width = 80) {
    std::string row = " " + text;
    row.resize(width, ' ');
    return row;
}

// The directory list's line of a directory.
inline std::string directoryLine(std::string name, const std::string& newest, int count) {
    name.resize(24, ' ');
    std::string date = newest;
    if (date.size() < 5) date.resize(5, ' ');
    std::string number = std::to_string(count);
    return name + "  " + date + "   " + std::string(5 - std::min<size_t>(5, number.size()), ' ') +
           number;
}

// The list status line as the screens write it on row 1.
inline std::string statusLine(std::string title, long count, long current,
                              const std::string& select = "") {
    title.resize(std::max<size_t>(title.size(), 26), ' ');
    std::string c = std::to_string(count), k = std::to_string(current);
    c.resize(std::max<size_t>(c.size(), 5), ' ');
    k.resize(std::max<size_t>(k.size(), 5), ' ');
    std::string text = "    " + title + "  Count: " + c + "  Current: " + k;
    if (!select.empty()) text += "  Select: " + select;
    text.resize(80, ' ');
    return text;
}

// The display text of a list's highlighted row ("" for an empty list).
inline std::string currentText(const ListView& list) {
    char made[listTextCapacity];
    return list.current ? list.chain->text(list.current, made) : "";
}

// The text without the blanks at its end.
inline std::string rtrim(const std::string& text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}
// The text of a screen row with the blanks at its end dropped.
inline std::string trimmed(int row) {
    return rtrim(headless::rowText(row));
}

// The small catalogue that the list screen, Select and log tests share:
// ALPHA with three files (one of them without a type), BETA with one,
// CHESS with two; each file's list line and each directory's line.
namespace sample {
inline const std::string catalogue =
    line("ALPHA", "ONE.ZIP", "12345", "B", "930101", "Compression tool") +
    line("ALPHA", "TWO.ZIP", "200", "", "920315", "Disk utility") +
    line("ALPHA", "OLD.ZIP", "3", "B", "910707", "Old editor") +
    line("BETA", "BOLD.ZIP", "400", "B", "910101", "Bold") +
    line("CHESS", "KNIGHT.ZIP", "500", "B", "940202", "Knight") +
    line("CHESS", "ROOK.ZIP", "600", "B", "930203", "Rook");
inline const std::string one = fileLine("ONE.ZIP", "12345", "B", "930101", "Compression tool");
inline const std::string two = fileLine("TWO.ZIP", "200", "", "920315", "Disk utility");
inline const std::string old = fileLine("OLD.ZIP", "3", "B", "910707", "Old editor");
inline const std::string bold = fileLine("BOLD.ZIP", "400", "B", "910101", "Bold");
inline const std::string knight = fileLine("KNIGHT.ZIP", "500", "B", "940202", "Knight");
inline const std::string rook = fileLine("ROOK.ZIP", "600", "B", "930203", "Rook");
inline const std::string alpha = directoryLine("ALPHA", "930101", 3);
inline const std::string beta = directoryLine("BETA", "910101", 1);
inline const std::string chess = directoryLine("CHESS", "940202", 2);
}  // namespace sample

inline const char* const fileHeadings = "File name       Size  T  Date    Description";
inline const char* const directoryHeadings = "Directory name            Newest   Files";

// The fixture of every test that runs the program: a scratch directory for
// its files, the headless screen, and the program's state released and
// reset around each run (releaseProgramState, resetProgramState).
class Scenario : public ::testing::Test {
protected:
    void SetUp() override {
        unsetVariables();
        platform::faults::clear();
        headless::reset();
        ::resetProgramState();
        data = dir.path("cat.txt");
        index = dir.path("CAT.X");
        config = dir.path("peldra.con");
    }
    void TearDown() override {
        release();
        platform::faults::clear();
        platform::setTerminateHandler(nullptr);
        platform::setCriticalErrorHandler(nullptr);
        unsetVariables();
    }

    // Writes the data file and builds its index in a run of its own: the
    // build empties the key queue, so keys are queued only after this.
    void writeCatalogue(const std::string& text) {
        dir.write("cat.txt", text);
        std::filesystem::remove(index);
        ASSERT_EQ(run(), waitedForKey);
        release();
        headless::reset();
    }

    static void keys(std::initializer_list<uint16_t> codes) { headless::pushKeys(codes); }
    static void keys(const KeySeq& codes) {
        for (uint16_t code : codes) headless::pushKeys({code});
    }
    static void type(const std::string& text) { headless::pushText(text); }

    // The program from its start: what the run before left is released and
    // the faults cleared, `before` runs (to arm faults), the keys are queued
    // after those queued so far, and the main sequence runs with data, index
    // and config as its arguments.
    Outcome run(const KeySeq& queued = {}, const std::function<void()>& before = nullptr) {
        platform::faults::clear();
        release();
        startAfresh();
        if (before) before();
        keys(queued);
        return quietly([&] { startProgram(); });
    }
    void startProgram() {
        const char* argv[] = {"peldra", data.c_str(), index.c_str(), config.c_str(), nullptr};
        runMainSequence(4, argv);
    }
    // Goes on with a screen loop (runFileListScreen, runDirectoryListScreen)
    // where a run stopped for want of keys, with these keys queued too.
    Outcome resume(void (*screen)(), const KeySeq& queued = {}) {
        keys(queued);
        return quietly(screen);
    }
    // Runs code with what it writes to standard output (the start-up's
    // reports before the screen is up) kept in `printed`.
    Outcome quietly(const std::function<void()>& code) {
        testing::internal::CaptureStdout();
        try {
            Outcome ended = outcomeOf(code);
            printed = testing::internal::GetCapturedStdout();
            return ended;
        } catch (...) {
            printed = testing::internal::GetCapturedStdout();
            throw;
        }
    }

    // Sets the count of the directory's record in the index file (records
    // follow the 16-byte header, the count at the end of each 38 bytes).
    void setIndexCount(int directory, int16_t count) const {
        std::string bytes = dir.read("CAT.X");
        size_t at = 16 + 38 * static_cast<size_t>(directory) + 36;
        ASSERT_LT(at + 2, bytes.size() + 1);
        bytes[at] = static_cast<char>(count & 0xFF);
        bytes[at + 1] = static_cast<char>((count >> 8) & 0xFF);
        dir.write("CAT.X", bytes);
    }

    static std::string messageRow() { return trimmed(screenRows); }
    static bool highlighted(int row) {
        return headless::attributeAt(row, 2) == attributeOf(colorConfig.colors[ListHighlight][0],
                                                            colorConfig.colors[ListHighlight][1]);
    }
    // The screen rows of the list window that show the highlight.
    static std::vector<int> highlightedRows() {
        std::vector<int> rows;
        for (int r = listWindow.row; r < listWindow.row + listWindow.height; ++r)
            if (highlighted(r)) rows.push_back(r);
        return rows;
    }
    static bool onFileList() { return trimmed(2) == std::string(" ") + fileHeadings; }
    static bool onDirectoryList() { return trimmed(2) == std::string(" ") + directoryHeadings; }

    // Releases what a run left and resets the program's globals. Faults
    // are cleared first only when a log is open, so that it can be closed.
    static void release() {
        if (logStream) platform::faults::clear();
        releaseProgramState();
        ::resetProgramState();
    }
    static void resetProgramState() { ::resetProgramState(); }
    // What run does between the release and `before`: nothing here, the
    // keys queued and the screen set up before run stay.
    virtual void startAfresh() {}

    static void unsetVariables() {
        for (const char* name : {"PELDRA", "PELSRC", "PELNDX", "PELCFG", "LOGS"}) unsetenv(name);
    }

    ScratchDir dir;
    std::string data, index, config;
    std::string printed;  // the standard output of the last run or resume
};

}  // namespace scenario
