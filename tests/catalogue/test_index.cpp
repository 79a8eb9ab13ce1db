// The directory index: the build over data files made by each test in a
// directory of its own, the index file it writes, and the start-up's reading,
// validation and rewriting of that file. Every scenario runs
// loadDirectoryIndex on the headless screen and ends either by returning or
// through the program's exit (ProgramExit) or a key wait with no keys left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/parser.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/linerules.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/program.h"
#include "frame/state.h"
#include "frame/status.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/scenario.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;
namespace faults = platform::faults;

namespace {

using scenario::exited;
using scenario::Outcome;
using scenario::returned;
using scenario::waitedForKey;

// One record as the tests expect it.
struct Entry {
    std::string name;
    std::string newest;
    uint64_t offset;
    int count;
};

bool operator==(const Entry& a, const Entry& b) {
    return a.name == b.name && a.newest == b.newest && a.offset == b.offset && a.count == b.count;
}

std::ostream& operator<<(std::ostream& out, const Entry& r) {
    return out << "{" << r.name << ", " << r.newest << ", " << r.offset << ", " << r.count << "}";
}

// A catalogue line of the directory with the date.
std::string line(const std::string& directory, const std::string& date,
                 const std::string& rest = "x") {
    return directory + ",,F.ZIP,,100,B," + date + "," + rest;
}

std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

class DirectoryIndex : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        for (;;) {
            char name[32];
            std::snprintf(name, sizeof name, "pelx-%08x", random());
            root_ = fs::temp_directory_path() / name;
            if (fs::create_directory(root_)) break;
        }
        setPath(dataFilePath, "CAT.TXT");
        setPath(indexFilePath, "CAT.X");
        faults::clear();
        // The file calls that faults are armed for are the index's own: no
        // sample of the catalogue for its character set goes before them.
        charsetChoice = CharsetChoice::Cp437;
        startRun();
    }

    void TearDown() override {
        charsetChoice = CharsetChoice::Auto;
        wideIndexFrom = uint64_t{1} << 32;
        endRun();
        faults::clear();
        platform::setTerminateHandler(nullptr);
        indexFileIncomplete = false;
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    // A fresh program state for one more start-up in the same directory.
    void startRun() {
        headless::reset();
        detectDisplay();
        fitWindows(screenRows);
        applyColors();
        statusCode = 0;
        directoryHead = nullptr;
        dataStream = nullptr;
        fileHead = nullptr;
        indexHandle = -1;
        indexFileIncomplete = false;
    }

    // Releases what a start-up left behind: the chain, the index handle and
    // the data stream (the run-time would close them at the exit).
    void endRun() {
        freeDirectoryChain(&directoryHead);
        if (indexHandle >= 0) closeFile(indexHandle);
        indexHandle = -1;
        if (dataStream) closeTextStream(&dataStream);
        dataStream = nullptr;
    }

    void restart() {
        endRun();
        startRun();
    }

    void setPath(char* path, const char* name) {
        std::string host = (root_ / name).string();
        ASSERT_LT(host.size(), 80u);
        copyUpper(path, 80, host.c_str());
    }

    fs::path dataFile() const { return root_ / "CAT.TXT"; }
    fs::path indexFile() const { return root_ / "CAT.X"; }

    static void writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Runs the start-up's index step and tells how it ended.
    static Outcome load() {
        return scenario::outcomeOf([] { loadDirectoryIndex(); });
    }

    // The table from its first directory, in data-file order.
    static std::vector<Entry> chain() {
        std::vector<Entry> runs;
        for (DirNode* d = directoryHead; d; d = masterNextDir(d))
            runs.push_back(
                {directoryName(d), directoryNewest(d), directoryOffset(d), d->record.count});
        return runs;
    }

    // The directory's display line.
    static std::string lineOf(const DirNode* d) {
        char made[listTextCapacity];
        return formatDirectoryLine(d, made);
    }

    // The header a valid index of the current data file carries.
    std::string header(const char* signature = "PELDRA01") const {
        FindRecord info;
        EXPECT_EQ(findFile(&info, dataFilePath), 0);
        std::string bytes(signature, 8);
        bytes.append(reinterpret_cast<const char*>(&info.time), 2);
        bytes.append(reinterpret_cast<const char*>(&info.date), 2);
        bytes.append(reinterpret_cast<const char*>(&info.size), 4);
        return bytes;
    }

    // The wide index's header for the current data file, its size in 64
    // bits.
    std::string wideHeader(const char* signature = "PELDRA02") const {
        std::string bytes = header(signature);
        bytes.append(4, '\0');
        const uint64_t size = fs::file_size(dataFile());
        bytes.replace(12, 8, reinterpret_cast<const char*>(&size), 8);
        return bytes;
    }

    // A wide record: name (25 bytes), newest (7), offset (8), count (2).
    static std::string wideRecord(const std::string& name, const std::string& newest,
                                  uint64_t offset, int16_t count) {
        std::string bytes(42, '\0');
        bytes.replace(0, std::min<size_t>(name.size(), 25), name, 0, 25);
        bytes.replace(25, std::min<size_t>(newest.size(), 7), newest, 0, 7);
        for (int i = 0; i < 8; ++i) bytes[32 + i] = static_cast<char>(offset >> (8 * i));
        bytes[40] = static_cast<char>(count & 0xFF);
        bytes[41] = static_cast<char>((count >> 8) & 0xFF);
        return bytes;
    }

    static std::string record(const std::string& name, const std::string& newest, uint32_t offset,
                              int16_t count) {
        IndexRecord r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
        std::memcpy(r.newest, newest.data(), std::min(newest.size(), sizeof r.newest));
        r.offset = offset;
        r.count = count;
        return std::string(reinterpret_cast<const char*>(&r), sizeof r);
    }

    // List window row n (1-based) from column 10, blanks at the end dropped.
    static std::string listRow(int n) {
        std::string text = headless::rowText(listWindow.row + n - 1).substr(9);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    static std::string messageRow() { return headless::rowText(messageWindow.row); }

    std::string errorLine(const char* format, const char* path) const {
        char text[160];
        std::snprintf(text, sizeof text, format, path);
        return text;
    }

    // A start-up that stops at the index with the message, loads no
    // directory and asks whether to rewrite it.
    void expectAskedToRewrite(const char* message) {
        EXPECT_EQ(load(), waitedForKey);
        EXPECT_EQ(listRow(6), errorLine("Error reading index file %s", indexFilePath));
        EXPECT_EQ(listRow(8), message);
        EXPECT_EQ(messageRow().substr(0, 39), "Want to rewrite this index file (N/Y)? ");
        EXPECT_EQ(directoryHead, nullptr);
    }

    fs::path root_;
};

// ---------------------------------------------------------------------------
// The build

TEST_F(DirectoryIndex, BuildTurnsRunsIntoRecords) {
    const std::string a1 = line("A", "920101"), a2 = line("A", "920102", "longer text"),
                      a3 = line("A", "920103", "yy"), b1 = line("B", "930101"),
                      b2 = line("B", "930102");
    const uint32_t bOffset = static_cast<uint32_t>(a1.size() + a2.size() + a3.size() + 6);
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const std::string longLine = line("A", "920101", std::string(277, 'x'));  // 300 characters
    const std::string withNul = line("A", "920101", std::string("de\0sc", 5));
    struct Case {
        const char* name;
        std::string data;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        // clang-format off
        {"A A A B B", crlf({a1, a2, a3, b1, b2}), {{"A", "920103", 0, 3}, {"B", "930102", bOffset, 2}}},
        {"A B A", crlf({a1, b1, a2}), {{"A", "920101", 0, 1}, {"B", "930101", static_cast<uint32_t>(a1.size() + 2), 1}, {"A", "920102", static_cast<uint32_t>(a1.size() + b1.size() + 4), 1}}},
        {"newest date out of order", crlf({line("A", "920101"), line("A", "911231"), line("A", "920301")}), {{"A", "920301", 0, 3}}},
        {"names differing in case", crlf({line("Games", "920101"), line("GAMES", "920101")}), {{"Games", "920101", 0, 1}, {"GAMES", "920101", static_cast<uint32_t>(line("Games", "920101").size() + 2), 1}}},
        {"joined names agreeing in 24 characters", crlf({twenty + ",UVWXY,F,,1,B,920101,x", twenty + ",UVWXZ,F,,1,B,920102,x"}), {{twenty + "UVWX", "920102", 0, 2}}},
        {"empty first line", "\r\n" + crlf({a1}), {{"", "", 0, 1}, {"A", "920101", 2, 1}}},
        {"line feeds alone", a1 + "\n" + b1 + "\n" + b2 + "\n", {{"A", "920101", 0, 1}, {"B", "930102", static_cast<uint32_t>(a1.size() + 1), 2}}},
        {"no line end after the last line", crlf({a1}) + b1, {{"A", "920101", 0, 1}, {"B", "930101", static_cast<uint32_t>(a1.size() + 2), 1}}},
        // The piece after the first 255 characters is a line of its own.
        {"line of 300 characters", crlf({longLine, b1}), {{"A", "920101", 0, 1}, {std::string(24, 'x'), "", 255, 1}, {"B", "930101", 302, 1}}},
        {"zero byte in a line", crlf({withNul, b1}), {{"A", "920101", 0, 1}, {"B", "930101", static_cast<uint32_t>(withNul.size() + 2), 1}}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        fs::remove(indexFile());
        writeFile(dataFile(), c.data);
        ASSERT_EQ(load(), returned);
        EXPECT_EQ(statusCode, 0);
        EXPECT_EQ(chain(), c.expected);
        EXPECT_EQ(prevDir(directoryHead), nullptr);  // the first node once loaded
        EXPECT_EQ(listRow(6), errorLine("Creating index file %s", indexFilePath));
        EXPECT_EQ(listRow(8), "Percent data remaining: 100");
        EXPECT_EQ(fs::file_size(indexFile()), 16 + 38 * c.expected.size());
    }
}

// The progress shows the share of the data not yet read before every
// 100th line: with 201 lines, the share before line 201, which the long
// lines 200 and 201 move by four points either way (9 %; 5 % with line 201
// counted, 13 % without line 200).
TEST_F(DirectoryIndex, ProgressCountsTheLinesBeforeIt) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 201; ++i) {
        std::string l = line(i % 7 == 0 ? "A" + std::to_string(i) : "B", "920101");
        lines.push_back(l + std::string((i >= 200 ? 250 : 30) - l.size(), 'x'));
    }
    writeFile(dataFile(), crlf(lines));
    ASSERT_EQ(load(), returned);
    EXPECT_EQ(listRow(8), "Percent data remaining: 9");
}

TEST_F(DirectoryIndex, RunLongerThanACountHoldsIsSplit) {
    const std::string a = line("A", "920101");  // 2 + 1 + ... bytes with CR LF
    const uint32_t size = static_cast<uint32_t>(a.size() + 2);
    std::string data;
    data.reserve(40001 * size);
    for (int i = 0; i < 40000; ++i) data += a + "\r\n";
    data += line("B", "930101") + "\r\n";
    writeFile(dataFile(), data);
    ASSERT_EQ(load(), returned);
    const std::vector<Entry> expected = {{"A", "920101", 0, 32767},
                                         {"A", "920101", 32767 * size, 7233},
                                         {"B", "930101", 40000 * size, 1}};
    EXPECT_EQ(chain(), expected);

    restart();  // and the index written reads back the same
    ASSERT_EQ(load(), returned);
    EXPECT_EQ(chain(), expected);
}

// Carriage returns around the end of a line's first 255 characters, the
// piece after them beginning a directory: its offset is where the line
// reader begins that piece, the first carriage return after the 255th
// character unless a line feed follows them. With a carriage return before
// the line, the line reader rather than the fast scan cuts the first piece.
TEST_F(DirectoryIndex, PieceOffsetsAroundCarriageReturns) {
    auto head = [](size_t n) { return line("A", "920101", std::string(n - 23, 'x')); };
    const std::string b = line("B", "930101"), c = line("C", "940101");
    const uint32_t bc = static_cast<uint32_t>(b.size() + 2);  // from B's line to C's
    struct Case {
        const char* name;
        std::string data;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        // clang-format off
        {"lone CR at 254", head(254) + "\ry" + crlf({b, c}), {{"A", "920101", 0, 1}, {"B", "930101", 256, 1}, {"C", "940101", 256 + bc, 1}}},
        {"lone CR at 255", head(255) + "\r" + crlf({b, c}), {{"A", "920101", 0, 1}, {"B", "930101", 255, 1}, {"C", "940101", 256 + bc, 1}}},
        {"lone CR at 256", head(256) + "\r" + crlf({b, c}), {{"A", "920101", 0, 1}, {"xB", "930101", 255, 1}, {"C", "940101", 257 + bc, 1}}},
        {"CR LF at 255", head(255) + "\r\n" + crlf({b, c}), {{"A", "920101", 0, 1}, {"B", "930101", 257, 1}, {"C", "940101", 257 + bc, 1}}},
        {"CR CR LF at 255", head(255) + "\r\r\n" + crlf({b, c}), {{"A", "920101", 0, 1}, {"B", "930101", 258, 1}, {"C", "940101", 258 + bc, 1}}},
        {"two lone CRs at 255", head(255) + "\r\r" + crlf({b, c}), {{"A", "920101", 0, 1}, {"B", "930101", 255, 1}, {"C", "940101", 257 + bc, 1}}},
        // clang-format on
    };
    for (const Case& k : cases) {
        for (bool leadingReturn : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (leadingReturn ? ", CR first" : ""));
            restart();
            fs::remove(indexFile());
            writeFile(dataFile(), (leadingReturn ? "\r" : "") + k.data);
            std::vector<Entry> expected = k.expected;
            for (Entry& e : expected)
                if (e.offset > 0 && leadingReturn) ++e.offset;
            ASSERT_EQ(load(), returned);
            EXPECT_EQ(chain(), expected);
            // Each offset is one the line reader gives for the line, and
            // the loader reads the directory's lines from it.
            std::vector<uint64_t> positions;
            ASSERT_EQ(seekTextStream(dataStream, 0), 0);
            for (;;) {
                uint64_t at = textStreamPosition(dataStream);
                ASSERT_EQ(readTextLine(dataStream, lineBuffer, sizeof lineBuffer), 0);
                if (lineBuffer[0] == endOfFileMark) break;
                positions.push_back(at);
            }
            for (DirNode* d = directoryHead; d; d = masterNextDir(d)) {
                const uint64_t offset = d->record.offset;  // packed in the record
                EXPECT_NE(std::find(positions.begin(), positions.end(), offset), positions.end())
                    << d->record.name;
                FileNode* files = loadFileList(d);
                EXPECT_EQ(statusCode, 0);
                long n = 0;
                for (FileNode* f = files; f; f = f->masterNext) ++n;
                EXPECT_EQ(n, d->record.count) << d->record.name;
                freeFileChain(&files);
            }
        }
    }
}

TEST_F(DirectoryIndex, DisplayLines) {
    writeFile(dataFile(),
              crlf({line("GAMES", "920101"), line("GAMES", "911231"), line("GAMES", "920301"),
                    line("TOOLS", "9201"), line("TOOLS", "9201")}));
    ASSERT_EQ(load(), returned);
    ASSERT_NE(directoryHead, nullptr);
    ASSERT_NE(masterNextDir(directoryHead), nullptr);
    // Columns 1-24 name, 27-32 date, count right-aligned ending in column 40;
    // a date of fewer than six characters moves the count one column left.
    EXPECT_EQ(lineOf(directoryHead), "GAMES                     920301       3");
    EXPECT_EQ(lineOf(masterNextDir(directoryHead)), "TOOLS                     9201        2");
    EXPECT_EQ(lineOf(directoryHead).size(), 40u);
    EXPECT_EQ(lineOf(masterNextDir(directoryHead)).size(), 39u);
}

TEST_F(DirectoryIndex, DataFileFailuresEndTheProgram) {
    struct Case {
        const char* name;
        bool exists;
        const char* message;
    };
    const Case cases[] = {{"empty data file", true, "Data file is empty"},
                          {"missing data file", false, "File not found"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        fs::remove(dataFile());
        if (c.exists) writeFile(dataFile(), "");
        EXPECT_EQ(load(), exited(exitFailure));
        EXPECT_EQ(listRow(6), errorLine("Error reading data file %s", dataFilePath));
        EXPECT_EQ(listRow(8), c.message);
    }
}

TEST_F(DirectoryIndex, EscDuringTheBuildDeletesTheIndexQuietly) {
    writeFile(dataFile(), crlf({line("A", "920101"), line("B", "920101")}));
    headless::pushKeys({'x', keys::Esc, 'y'});
    EXPECT_EQ(load(), exited(0));
    EXPECT_FALSE(fs::exists(indexFile()));
    EXPECT_EQ(headless::keysLeft(), 0u);  // every waiting key was taken
    for (int row = 1; row <= listWindow.height; ++row)
        EXPECT_EQ(listRow(row).find("Error"), std::string::npos) << "row " << row;
    EXPECT_EQ(messageRow().find_first_not_of(' '), std::string::npos);
}

TEST_F(DirectoryIndex, TerminationDuringTheBuildDeletesTheIndex) {
    writeFile(dataFile(), crlf({line("A", "920101")}));
    installBreakHandler();
    headless::raiseTerminate();
    EXPECT_EQ(load(), exited(0));
    EXPECT_FALSE(fs::exists(indexFile()));
}

// ---------------------------------------------------------------------------
// The index file

TEST_F(DirectoryIndex, WrittenFileByteForByteAndReadBackEqual) {
    const std::string g1 = line("GAMES", "920101"), g2 = line("GAMES", "920315"),
                      u1 = line("UTILS", "91");
    writeFile(dataFile(), crlf({g1, g2, u1}));
    ASSERT_EQ(load(), returned);
    const std::vector<Entry> built = chain();
    std::vector<std::string> texts;
    for (DirNode* d = directoryHead; d; d = masterNextDir(d)) texts.push_back(lineOf(d));

    const std::string expected =
        header() + record("GAMES", "920315", 0, 2) +
        record("UTILS", "91", static_cast<uint32_t>(g1.size() + g2.size() + 4), 1);
    EXPECT_EQ(readBytes(indexFile()), expected);

    restart();
    ASSERT_EQ(load(), returned);  // read, not rebuilt: no progress text
    EXPECT_EQ(listRow(6), "");
    EXPECT_EQ(chain(), built);
    std::vector<std::string> againTexts;
    for (DirNode* d = directoryHead; d; d = masterNextDir(d)) againTexts.push_back(lineOf(d));
    EXPECT_EQ(againTexts, texts);
    EXPECT_EQ(prevDir(directoryHead), nullptr);
    EXPECT_EQ(readBytes(indexFile()), expected);
}

// The build writes its records a run at a time: a catalogue of more
// directories than several runs hold gets every record, in order, with its
// newest date kept as the run's lines came (a directory's lines split over
// two writes included), in either kind of index.
TEST_F(DirectoryIndex, RecordsAcrossTheBuildsWrites) {
    std::mt19937 random(7);
    std::string data, narrow, wide;
    const int directories = 60000;
    for (int d = 0; d < directories; ++d) {
        const uint64_t offset = data.size();
        const std::string name = "DIR" + std::to_string(d);
        const int lines = 1 + static_cast<int>(random() % 3);
        std::string newest;
        for (int l = 0; l < lines; ++l) {
            const std::string date = std::to_string(900101 + random() % 90000);
            newest = std::max(newest, date);
            data += line(name, date) + "\r\n";
        }
        narrow += record(name, newest, static_cast<uint32_t>(offset), static_cast<int16_t>(lines));
        wide += wideRecord(name, newest, offset, static_cast<int16_t>(lines));
    }
    writeFile(dataFile(), data);
    ASSERT_EQ(load(), returned);
    EXPECT_TRUE(readBytes(indexFile()) == header() + narrow);
    EXPECT_EQ(chain().size(), static_cast<size_t>(directories));

    restart();
    fs::remove(indexFile());
    wideIndexFrom = 0;
    ASSERT_EQ(load(), returned);
    EXPECT_TRUE(readBytes(indexFile()) == wideHeader() + wide);
}

// Every form of the build's scan writes the index the plain form writes,
// for a catalogue of many directories whose lines hold what the scan treats
// apart: quoted and half-quoted names (fields 1 and 2 of 64 bytes, of 65
// and of more among them), lines of an odd number of quotes,
// tabs, carriage returns and zero bytes inside, lines past 255 characters,
// LF and CR LF ends; dates of one to eight characters among those of six (a
// shorter newest date leaves the rest of a longer one in the record), runs
// across the scan's 4 KB windows and one longer than a record holds.
TEST_F(DirectoryIndex, EveryScanFormWritesTheIndexOfThePlainForm) {
    std::mt19937 random(5);
    auto pick = [&](uint32_t below) { return static_cast<uint32_t>(random() % below); };
    const char* names[] = {"GAMES/,CARDS",
                           "\"GAMES/\",\"CARDS\"",
                           "\"GAMES\"/CARDS,",
                           "UTILS/DISK,",
                           "\"UT,IL\",S",
                           "A,\"\"",
                           "VERYLONGDIRECTORYNAME/WITH/MORE/THAN/TWENTYFOUR,X",
                           "\"A-GROUP-NAME-OF-MORE-THAN-SIXTY-FOUR-BYTES/WITH/PARTS\",\"AND/MORE\"",
                           "\"SIXTY\"-FOUR/BYTES/OF/FIELD/ONE,AND/\"THE\"/SECOND/FIELD/TO/THE/EN",
                           "\"SIXTY\"-FOUR/BYTES/OF/FIELD/ONE,AND/\"THE\"/SECOND/FIELD/TO/THE/END"};
    const std::string odd[] = {"\t", "\r", std::string(1, '\0'), "\"", ",,"};
    auto date = [&] {
        std::string d = std::to_string(10000000 + pick(89999999));
        d = d.substr(0, pick(4) == 0 ? 1 + pick(8) : 6);
        if (pick(20) == 0) d.insert(pick(static_cast<uint32_t>(d.size())), "\"");
        uint32_t quotes = pick(8);
        return quotes == 0 ? "\"" + d : quotes == 1 ? "\"" + d + "\"" : quotes == 2 ? d + "\"" : d;
    };
    std::string data;
    bool longRun = false;
    while (data.size() < 300000 || !longRun) {
        std::string name = names[pick(10)];
        uint32_t run = 1 + pick(pick(4) == 0 ? 40 : 3);
        if (data.size() > 150000 && !longRun) {
            run = 2 * 32767 + 5;
            longRun = true;
        }
        for (uint32_t lines = run; lines > 0; --lines) {
            // The long run short lines of one directory: neither a piece
            // of a longer line nor an odd byte in its name ends it.
            bool longOne = run > 32767;
            std::string l =
                name + ",F" + std::to_string(pick(1000)) + ".ZIP,AB," +
                std::to_string(pick(99999)) + ",B," + date() + "," +
                std::string(longOne ? pick(8) : pick(pick(10) == 0 ? 300 : 60), "ab ,\""[pick(4)]);
            if (!longOne && pick(12) == 0)
                l.insert(pick(static_cast<uint32_t>(l.size())), odd[pick(5)]);
            data += l + (pick(4) == 0 ? "\n" : "\r\n");
        }
    }
    writeFile(dataFile(), data);
    std::string want;
    linerules::Form saved = linerules::scanForm();
    for (linerules::Form form : {linerules::Form::plain, linerules::Form::sse2,
                                 linerules::Form::avx2, linerules::Form::avx512}) {
        if (!linerules::useScanForm(form)) continue;
        SCOPED_TRACE(linerules::formName(form));
        restart();
        fs::remove(indexFile());
        ASSERT_EQ(load(), returned);
        std::string built = readBytes(indexFile());
        if (form == linerules::Form::plain)
            want = built;
        else
            EXPECT_TRUE(built == want) << built.size() << " bytes against " << want.size();
    }
    linerules::useScanForm(saved);
    EXPECT_GT(want.size(), 100u * sizeof(IndexRecord));
}

// A catalogue of 4 GiB or more gets the wide index (its size and offsets in
// 64 bits, under its own signature); the threshold lowered, a small one
// shows its bytes. Read back as it was built, offsets past 4 GiB included.
TEST_F(DirectoryIndex, WideIndexByteForByteAndReadBack) {
    wideIndexFrom = 0;
    const std::string g1 = line("GAMES", "920101"), g2 = line("GAMES", "920315"),
                      u1 = line("UTILS", "91");
    writeFile(dataFile(), crlf({g1, g2, u1}));
    ASSERT_EQ(load(), returned);
    const std::vector<Entry> built = chain();
    const uint64_t utils = g1.size() + g2.size() + 4;
    EXPECT_EQ(built, (std::vector<Entry>{{"GAMES", "920315", 0, 2}, {"UTILS", "91", utils, 1}}));
    const std::string expected =
        wideHeader() + wideRecord("GAMES", "920315", 0, 2) + wideRecord("UTILS", "91", utils, 1);
    EXPECT_EQ(readBytes(indexFile()), expected);
    EXPECT_EQ(expected.substr(0, 8), "PELDRA02");
    EXPECT_EQ(expected.size(), 20u + 2 * 42);

    restart();
    ASSERT_EQ(load(), returned);  // read, not rebuilt: no progress text
    EXPECT_EQ(listRow(6), "");
    EXPECT_EQ(chain(), built);
    EXPECT_EQ(readBytes(indexFile()), expected);

    // Records of the wide index point anywhere in 64 bits (records are
    // trusted); a piece shorter than a record is ignored.
    restart();
    const uint64_t far = (uint64_t{1} << 32) + 7, farther = 0x123456789ABCull;
    writeFile(indexFile(), wideHeader() + wideRecord("FAR", "930101", far, 3) +
                               wideRecord(std::string(25, 'N'), "9999999", farther, -2) +
                               std::string(41, 'z'));
    ASSERT_EQ(load(), returned);
    EXPECT_EQ(chain(), (std::vector<Entry>{{"FAR", "930101", far, 3},
                                           {std::string(24, 'N'), "999999", farther, -2}}));
    EXPECT_EQ(lineOf(directoryHead), "FAR                       930101       3");
}

// Each kind is valid only for its sizes: the other kind's index, even with
// the data file's time, date and size, is an invalid index; a wide header
// cut short is invalid; one of another size does not match.
TEST_F(DirectoryIndex, IndexOfTheWrongKindIsInvalid) {
    writeFile(dataFile(), crlf({line("A", "920101")}));
    const uint64_t narrowSizes = uint64_t{1} << 32;
    struct Case {
        const char* name;
        uint64_t wideFrom;  // as the run takes it
        std::string index;
        const char* message;
    };
    std::string otherSize = wideHeader() + wideRecord("A", "920101", 0, 1);
    otherSize[19] = 1;
    const Case cases[] = {
        {"narrow for a wide size", 0, header() + record("A", "920101", 0, 1), "Invalid index file"},
        {"wide for a narrow size", narrowSizes, wideHeader() + wideRecord("A", "920101", 0, 1),
         "Invalid index file"},
        {"wide header cut short", 0, wideHeader().substr(0, 19), "Invalid index file"},
        {"narrow signature in a wide header", 0,
         wideHeader("PELDRA01") + wideRecord("A", "920101", 0, 1), "Invalid index file"},
        {"wide size differs", 0, otherSize, "Index does not match the data file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        wideIndexFrom = c.wideFrom;
        writeFile(indexFile(), c.index);
        expectAskedToRewrite(c.message);
    }
}

// A greater date that is shorter is copied over the newest with its
// terminator only: the rest of the longer date stays behind it in the record.
TEST_F(DirectoryIndex, ShorterNewerDateLeavesTheRestBehind) {
    const std::string lines[] = {line("GAMES", "920101"), line("GAMES", "93"),
                                 line("GAMES", "9201"), line("GAMES", "\"93\"")};
    writeFile(dataFile(), crlf({lines[0], lines[1], lines[2], lines[3]}));
    ASSERT_EQ(load(), returned);
    EXPECT_EQ(readBytes(indexFile()), header() + record("GAMES",
                                                        std::string("93\0"
                                                                    "101",
                                                                    6),
                                                        0, 4));
}

TEST_F(DirectoryIndex, RecordsAfterTheHeader) {
    writeFile(dataFile(), crlf({line("A", "920101"), line("B", "920101")}));
    writeFile(indexFile(), header() + record("ONE", "920101", 0, 1) +
                               record("TWO", "930101", 24, 7) + std::string(20, 'z'));
    ASSERT_EQ(load(), returned);
    EXPECT_EQ(chain(), (std::vector<Entry>{{"ONE", "920101", 0, 1}, {"TWO", "930101", 24, 7}}));
}

TEST_F(DirectoryIndex, HeaderWithoutRecordsIsAnEmptyIndex) {
    writeFile(dataFile(), crlf({line("A", "920101")}));
    writeFile(indexFile(), header() + std::string(37, 'z'));  // less than one record
    EXPECT_EQ(load(), exited(exitFailure));  // no question: the keys would have run out
    EXPECT_EQ(listRow(6), errorLine("Error reading index file %s", indexFilePath));
    EXPECT_EQ(listRow(8), "Index file is empty");

    restart();
    writeFile(indexFile(), header());
    EXPECT_EQ(load(), exited(exitFailure));
    EXPECT_EQ(listRow(8), "Index file is empty");
}

// Records from the file are outside input: texts without their zero and
// counts and offsets no data file has load without harm.
TEST_F(DirectoryIndex, CorruptRecordsLoad) {
    writeFile(dataFile(), crlf({line("A", "920101")}));
    std::string bad = record("", "", 0xFFFFFFF0u, -5);
    std::memset(bad.data(), 'N', 25);
    std::memset(bad.data() + 25, '9', 7);
    const std::string bytes = header() + bad + record("A", "920101", 0, 1);
    writeFile(indexFile(), bytes);
    ASSERT_EQ(load(), returned);
    EXPECT_EQ(lineOf(directoryHead), std::string(24, 'N') + "  999999      -5");
    EXPECT_EQ(chain(), (std::vector<Entry>{{std::string(24, 'N'), "999999", 0xFFFFFFF0u, -5},
                                           {"A", "920101", 0, 1}}));
    EXPECT_EQ(readBytes(indexFile()), bytes) << "the texts are ended in memory only";
}

TEST_F(DirectoryIndex, UnusableIndexAsksToRewrite) {
    writeFile(dataFile(), crlf({line("A", "920101")}));
    struct Case {
        const char* name;
        std::string index;  // the index file's content; empty: made by a build,
                            // then the data file's time stamp changes
        const char* message;
    };
    const Case cases[] = {
        // clang-format off
        {"other format number", header("PELDRA02") + record("A", "920101", 0, 1), "Invalid index file"},
        {"shorter than a header", "PELDRA0", "Invalid index file"},
        {"changed time stamp", "", "Index does not match the data file"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.index.empty()) {
            fs::remove(indexFile());
            ASSERT_EQ(load(), returned);
            restart();
            fs::last_write_time(dataFile(),
                                fs::last_write_time(dataFile()) - std::chrono::hours(1));
        } else {
            writeFile(indexFile(), c.index);
        }
        expectAskedToRewrite(c.message);
    }
}

TEST_F(DirectoryIndex, RewriteAnswers) {
    struct Case {
        const char* name;
        Key key;
        bool rebuilds;
    };
    const Case cases[] = {
        {"y", 'y', true}, {"Y", 'Y', true}, {"n", 'n', false}, {"ESC", keys::Esc, false}};
    const std::string data = crlf({line("A", "920101"), line("B", "920101")});
    const uint32_t bOffset = static_cast<uint32_t>(line("A", "920101").size() + 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        writeFile(dataFile(), data);
        writeFile(indexFile(), header("PELDRA02"));
        headless::pushKeys({c.key});
        Outcome ended = load();
        if (c.rebuilds) {
            EXPECT_EQ(ended, returned);
            EXPECT_EQ(chain(),
                      (std::vector<Entry>{{"A", "920101", 0, 1}, {"B", "920101", bOffset, 1}}));
            EXPECT_EQ(readBytes(indexFile()),
                      header() + record("A", "920101", 0, 1) + record("B", "920101", bOffset, 1));
            EXPECT_EQ(listRow(6), errorLine("Creating index file %s", indexFilePath));
            EXPECT_EQ(listRow(8), "Percent data remaining: 100");
        } else {
            EXPECT_EQ(ended, exited(0));
            EXPECT_EQ(listRow(6), errorLine("Error reading index file %s", indexFilePath));
            EXPECT_EQ(listRow(8), "Invalid index file");
            EXPECT_EQ(readBytes(indexFile()), header("PELDRA02"));
        }
    }
}

// A stale index that cannot be replaced. The superuser writes through file
// modes, so there the refusal of the create is injected instead.
TEST_F(DirectoryIndex, StaleIndexThatCannotBeRewritten) {
    writeFile(dataFile(), crlf({line("A", "920101")}));
    writeFile(indexFile(), header("PELDRA02"));
    const bool superuser = geteuid() == 0;
    if (superuser)
        faults::arm(faults::Kind::Open, 3, dos::accessDenied);  // data, index, create
    else
        fs::permissions(indexFile(),
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    headless::pushKeys({'y'});
    EXPECT_EQ(load(), exited(exitFailure));
    EXPECT_EQ(listRow(6), errorLine("Error writing index file %s", indexFilePath));
    EXPECT_EQ(listRow(8), "Access denied");
    if (superuser) {
        EXPECT_EQ(faults::fired(faults::Kind::Open), 1);
    }
}

// A write the disk completes short, or one that fails, never leaves an
// index file behind.
TEST_F(DirectoryIndex, FailedWriteDeletesTheIndex) {
    struct Case {
        const char* name;
        faults::Kind kind;
        int call;  // writes: 1 the placeholder header, 2 the records, 3 the real header
        const char* message;
    };
    const Case cases[] = {
        {"short placeholder", faults::Kind::ShortWrite, 1, "Insufficient disk space"},
        {"short records", faults::Kind::ShortWrite, 2, "Insufficient disk space"},
        {"short header", faults::Kind::ShortWrite, 3, "Insufficient disk space"},
        {"failed records", faults::Kind::Write, 2, "Access denied"},
        {"failed close", faults::Kind::Close, 1, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        fs::remove(indexFile());
        writeFile(dataFile(), crlf({line("A", "920101"), line("B", "920101")}));
        faults::arm(c.kind, c.call, dos::accessDenied, false, 10);
        EXPECT_EQ(load(), exited(exitFailure));
        EXPECT_EQ(faults::fired(c.kind), 1);
        faults::clear();
        EXPECT_FALSE(fs::exists(indexFile()));
        EXPECT_EQ(listRow(6), errorLine("Error writing index file %s", indexFilePath));
        EXPECT_EQ(listRow(8), c.message);
    }
}

// A catalogue in a folder that cannot be written (the answer injected, so
// that the superuser meets it too): its index is kept in the cache, said
// once when it is made there, read again silently, rebuilt when the
// catalogue changes. A valid index beside the catalogue is still used, and
// an index the user named never moves.
TEST_F(DirectoryIndex, IndexOfAReadOnlyFolderIsKeptInTheCache) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
    const fs::path cacheFolder = root_ / "cache";
    setenv("XDG_CACHE_HOME", cacheFolder.c_str(), 1);
    const std::string beside = indexFilePath;
    writeFile(dataFile(), crlf({line("A", "920101")}));
    char cache[platform::hostPathCapacity];
    const std::string data = (fs::canonical(root_) / "CAT.TXT").string();
    ASSERT_TRUE(cacheIndexPath(data.c_str(), cache, sizeof cache));
    char cacheDos[pathCapacity];
    copyUpper(cacheDos, sizeof cacheDos, cache);
    const std::string notice = "peldra: the index of " + data + " is kept in " + cache + "\n";
    // A start in the read-only folder; named: the index was given.
    auto start = [&](bool named = false) {
        restart();
        std::strcpy(indexFilePath, beside.c_str());
        platform::forgetHostPaths();
        indexLocationGiven = named;
        indexInCache = false;
        faults::clear();
        faults::arm(faults::Kind::ReadOnlyFolder, 1, 0, true);
    };

    start();
    EXPECT_EQ(load(), returned);
    EXPECT_EQ(chain(), (std::vector<Entry>{{"A", "920101", 0, 1}}));
    // As far as the window shows it.
    const std::string creating = errorLine("Creating index file %s", cacheDos);
    EXPECT_GT(listRow(6).size(), creating.find("/PELDRA/"));
    EXPECT_EQ(creating.substr(0, listRow(6).size()), listRow(6));
    EXPECT_TRUE(fs::exists(cache));
    EXPECT_FALSE(fs::exists(indexFile()));
    EXPECT_EQ(headless::exitReport(), notice);
    const std::string built = readBytes(cache);

    start();
    EXPECT_EQ(load(), returned);
    EXPECT_EQ(chain().size(), 1u);
    EXPECT_EQ(headless::exitReport(), "") << "read again silently";
    EXPECT_EQ(readBytes(cache), built);

    // The catalogue changes: from a script the cache's index is rebuilt
    // unasked, and nothing is said; the full screen asks, naming it.
    writeFile(dataFile(), crlf({line("A", "920101"), line("B", "920101")}));
    start();
    screenless = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(), returned);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(chain().size(), 2u);
    screenless = false;
    fs::last_write_time(dataFile(), fs::last_write_time(dataFile()) - std::chrono::hours(1));
    start();
    EXPECT_EQ(load(), waitedForKey);
    const std::string reading = errorLine("Error reading index file %s", cacheDos);
    EXPECT_EQ(reading.substr(0, listRow(6).size()), listRow(6));
    EXPECT_EQ(listRow(8), "Index does not match the data file");
    EXPECT_EQ(messageRow().substr(0, 39), "Want to rewrite this index file (N/Y)? ");
    start();
    headless::pushKeys({'y'});
    EXPECT_EQ(load(), returned);
    EXPECT_EQ(chain().size(), 2u);
    EXPECT_EQ(headless::exitReport(), "");
    EXPECT_FALSE(fs::exists(indexFile()));

    // Made again from a script: said on standard error at once.
    fs::remove(cache);
    start();
    screenless = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(), returned);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), notice);
    screenless = false;

    // A valid index shipped beside the catalogue is read where it is.
    fs::rename(cache, indexFile());
    fs::remove_all(cacheFolder);
    start();
    EXPECT_EQ(load(), returned);
    EXPECT_EQ(chain().size(), 2u);
    EXPECT_STREQ(indexFilePath, beside.c_str());
    EXPECT_FALSE(fs::exists(cacheFolder));
    EXPECT_EQ(faults::fired(faults::Kind::ReadOnlyFolder), 0) << "asked only for an index to write";

    // A named index, and a default one with no cache to go to, stay the
    // error they were: the create is refused (injected: data, index, create).
    fs::remove(indexFile());
    struct Case {
        const char* name;
        bool named;
        bool cache;  // XDG_CACHE_HOME and HOME set
    } cases[] = {{"named", true, true}, {"no cache", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.cache) {
            unsetenv("XDG_CACHE_HOME");
            unsetenv("HOME");
        }
        start(c.named);
        faults::arm(faults::Kind::Open, 3, dos::accessDenied);
        EXPECT_EQ(load(), exited(exitFailure));
        EXPECT_EQ(listRow(6), errorLine("Error writing index file %s", beside.c_str()));
        EXPECT_EQ(listRow(8), "Access denied");
        EXPECT_FALSE(fs::exists(cacheFolder));
        EXPECT_EQ(faults::fired(faults::Kind::ReadOnlyFolder), c.named ? 0 : 1);
    }

    savedXdg.empty() ? unsetenv("XDG_CACHE_HOME") : setenv("XDG_CACHE_HOME", savedXdg.c_str(), 1);
    savedHome.empty() ? unsetenv("HOME") : setenv("HOME", savedHome.c_str(), 1);
    platform::forgetHostPaths();
    indexLocationGiven = false;
    indexInCache = false;
}

}  // namespace
