// The two list screens in the running program: opening a directory, stepping
// to its neighbours, the status line, letters, the exit, index counts that do
// not match the data file, failed loads, terminal resizes and mouse clicks.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "files/read_path.h"
#include "frame/title.h"
#include "platform/common/video_state.h"
#include "ui/scenario.h"
#include "ui/screens.h"

namespace {

namespace headless = platform::headless;
namespace faults = platform::faults;
using scenario::directoryLine;
using scenario::exited;
using scenario::fileHeadings;
using scenario::fileLine;
using scenario::KeySeq;
using scenario::line;
using scenario::operator+;
using scenario::listRow;
using scenario::Outcome;
using scenario::rtrim;
using scenario::statusLine;
using scenario::trimmed;
using scenario::typed;
using scenario::waitedForKey;

using scenario::sample::alpha;
using scenario::sample::beta;
using scenario::sample::bold;
using scenario::sample::chess;
using scenario::sample::knight;
using scenario::sample::old;
using scenario::sample::one;
using scenario::sample::rook;
using scenario::sample::two;

// Every row of the screen, one after the other.
std::string screenText() {
    // Joins the rows without separators, which is enough for searching the screen for a word that
    // must not appear on it.
    std::string text;
    for (int row = 1; row <= headless::rows(); ++row) text += headless::rowText(row);
    return text;
}

class ListScreens : public scenario::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        // The last line has no line end.
        std::string text = scenario::sample::catalogue;
        // Drops the final newline, so that CHESS's last file is read from a line that ends with
        // the file. AFailedLoadChangesNothing depends on this too.
        text.pop_back();
        writeCatalogue(text);
    }
};

TEST_F(ListScreens, EnterShowsTheFilesUnderTheirHeading) {
    keys({keys::Enter, keys::Enter});  // the second ENTER is no command here
    ASSERT_EQ(run(), waitedForKey);
    // Throughout these tests row 1 is the status line with count and current position, row 2 the
    // headings, and the list starts in row 3. On the 25-row screen the legend is in row 24 and
    // messages in row 25.
    EXPECT_EQ(headless::rowText(1), statusLine("ALPHA", 3, 1));
    EXPECT_EQ(headless::rowText(2), listRow(fileHeadings));
    EXPECT_EQ(headless::rowText(3), listRow(one));
    EXPECT_EQ(headless::rowText(4), listRow(two));
    EXPECT_EQ(headless::rowText(5), listRow(old));
    EXPECT_EQ(trimmed(6), "");
    EXPECT_EQ(highlightedRows(), std::vector<int>{3});
    EXPECT_EQ(trimmed(24),
              "  F1-Help  F2-Select  F5-Find  F6-Next  F7-Write  F8-Close  F9-Color  F10-Exit");
    EXPECT_EQ(messageRow(), "");
    for (Node* n = asNode(fileHead); n; n = n->next)
        EXPECT_EQ(std::string(n->text).size(), 79u) << n->text;
    // The headings stand over their columns.
    const std::string heading = headless::rowText(2);
    const std::string row = headless::rowText(3);
    // Sizes are right-aligned: the last letter of "Size" must stand over the last digit of 12345,
    // hence + 3 for the heading and + 4 for the number.
    EXPECT_EQ(heading.find("Size") + 3, row.find("12345") + 4);
    EXPECT_EQ(heading.find(" T ") + 1, row.find(" B ") + 1);
    EXPECT_EQ(heading.find("Date"), row.find("930101"));
    EXPECT_EQ(heading.find("Description"), row.find("Compression"));
}

TEST_F(ListScreens, StepsThroughTheSelectedDirectories) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        bool fileList;
        std::string status;
        // Also fixes the length of the list: the row after the last of these must be blank. After
        // stepping from ALPHA's three files to BETA's one, this catches rows left over from ALPHA.
        std::vector<std::string> rows;  // from list row 1
        int highlightedRow;
        const char* message;
    } cases[] = {
        // clang-format off
        {"NextDirectory", {keys::Enter, keys::CtrlPgDn}, true, statusLine("BETA", 1, 1), {bold}, 3, ""},
        {"NextAndBack", {keys::Enter, keys::CtrlPgDn, keys::CtrlPgUp}, true, statusLine("ALPHA", 3, 1), {one, two, old}, 3, ""},
        {"EscAfterNext", {keys::Enter, keys::CtrlPgDn, keys::Esc}, false, statusLine(programTitle, 3, 2), {alpha, beta, chess}, 4, ""},
        {"NextSkipsUnselected", {keys::F2, '9', '2', keys::Enter, keys::Enter, keys::CtrlPgDn}, true, statusLine("CHESS", 2, 1, "92"), {knight, rook}, 3, ""},
        {"PreviousSkipsUnselected", {keys::F2, '9', '2', keys::Enter, keys::End, keys::Enter, keys::CtrlPgUp, keys::Esc}, false, statusLine(programTitle, 2, 1, "92"), {alpha, chess}, 3, ""},
        {"NextOnTheLast", {keys::End, keys::Enter, keys::Down, keys::CtrlPgDn}, true, statusLine("CHESS", 2, 2), {knight, rook}, 4, "No more directories"},
        {"PreviousOnTheFirst", {keys::Enter, keys::Down, keys::CtrlPgUp}, true, statusLine("ALPHA", 3, 2), {one, two, old}, 4, "No more directories"},
        // clang-format on
    };
    // The selection cases type 92, which keeps ALPHA and CHESS and drops BETA, so one step from
    // ALPHA lands on CHESS. When there is no further directory, the file list keeps its highlight
    // (row 4 after Down) and only the message appears.
    for (const Case& c : cases) {
        headless::reset();
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        // Tells which of the two screens is waiting. Both can show a highlight in the same row, so
        // the row checks alone would not prove it.
        EXPECT_EQ(onFileList(), c.fileList) << c.name;
        EXPECT_EQ(headless::rowText(1), c.status) << c.name;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(trimmed(3 + static_cast<int>(i)), rtrim(listRow(c.rows[i])))
                << c.name << " row " << i;
        EXPECT_EQ(trimmed(3 + static_cast<int>(c.rows.size())), "") << c.name;
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.highlightedRow}) << c.name;
        EXPECT_EQ(messageRow(), c.message) << c.name;
    }
}

TEST_F(ListScreens, GoToDirectoryByName) {
    // F3, the text and ENTER. An empty text makes the prompt repeat the last one, if there is one.
    auto goTo = [](const std::string& text) {
        return KeySeq{keys::F3} + typed(text) + KeySeq{keys::Enter};
    };
    struct Case {
        const char* name;
        KeySeq keys;
        bool fileList;
        std::string status;
        int highlightedRow;
        const char* message;
    } cases[] = {
        // clang-format off
        {"MatchAfterTheHighlight", goTo("a"), false, statusLine(programTitle, 3, 2), 4, ""},
        {"WrapsAround", KeySeq{keys::End} + goTo("lph"), false, statusLine(programTitle, 3, 1), 3, ""},
        {"EitherCase", goTo("cHe"), false, statusLine(programTitle, 3, 3), 5, ""},
        {"OnlyTheHighlightedMatches", goTo("alp"), false, statusLine(programTitle, 3, 1), 3, ""},
        {"NoMatch", KeySeq{keys::Down} + goTo("zz"), false, statusLine(programTitle, 3, 2), 4, "Directory not found"},
        {"EmptyRepeatsTheLast", goTo("e") + goTo(""), false, statusLine(programTitle, 3, 3), 5, ""},
        {"EmptyWithNothingToRepeat", goTo(""), false, statusLine(programTitle, 3, 1), 3, "Command canceled"},
        {"OnlyTheSelectedList", KeySeq{keys::F2, '9', '2', keys::Enter} + goTo("bet"), false, statusLine(programTitle, 2, 1, "92"), 3, "Directory not found"},
        {"FromTheFileList", KeySeq{keys::Enter} + goTo("ches"), true, statusLine("CHESS", 2, 1), 3, ""},
        {"FromTheFileListWrapsAround", KeySeq{keys::End, keys::Enter, keys::Down} + goTo("BE"), true, statusLine("BETA", 1, 1), 3, ""},
        {"FromTheFileListOnItsOwnDirectory", KeySeq{keys::Enter, keys::Down} + goTo("alpha"), true, statusLine("ALPHA", 3, 2), 4, ""},
        {"FromTheFileListNoMatch", KeySeq{keys::Enter} + goTo("zz"), true, statusLine("ALPHA", 3, 1), 3, "Directory not found"},
        {"BackFromTheFileList", KeySeq{keys::Enter} + goTo("ches") + KeySeq{keys::Esc}, false, statusLine(programTitle, 3, 3), 5, ""},
        // clang-format on
    };
    // The search begins after the highlighted directory, wraps at the end and tries the
    // highlighted one last. From ALPHA, "a" therefore finds BETA, and "alp" comes back to ALPHA.
    // "e" goes to BETA first, and the empty repeat moves on from there to CHESS in row 5.
    for (const Case& c : cases) {
        // Each case has to start without a remembered directory text: EmptyWithNothingToRepeat
        // comes straight after a case that entered one.
        release();
        headless::reset();
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(onFileList(), c.fileList) << c.name;
        EXPECT_EQ(headless::rowText(1), c.status) << c.name;
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.highlightedRow}) << c.name;
        EXPECT_EQ(messageRow(), c.message) << c.name;
    }
    // The prompt has a recall list of its own.
    release();
    headless::reset();
    keys(goTo("ches") + KeySeq{keys::F3, keys::Up});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageRow(), "Go to directory: ches");
    // Still null: what is typed at this prompt does not find its way into the recall list of Find.
    EXPECT_EQ(findRecall, nullptr);
}

// Go to directory compares as Find does: in a UTF-8 catalogue every letter
// that has a case meets its other cases.
TEST(FindDirectory, CaseInTheCataloguesCharacterSet) {
    // newDirNode appends a node and moves chain on to it, so chain->record is the new one and
    // firstDir is needed afterwards to get back to the start. The names after START are in UTF-8,
    // with a capital U umlaut in the first and Greek capitals in the second.
    DirNode* chain = nullptr;
    for (const char* name :
         {"START", "M\xC3\x9CSIK/ALT", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8C\xCE\xA3"}) {
        ASSERT_EQ(newDirNode(&chain), 0);
        std::strcpy(chain->record.name, name);
    }
    DirNode* start = firstDir(chain);
    struct Case {
        const char* name;
        Charset charset;
        const char* entered;
        // The distance from start to the match: 1 is the node after START and 2 the Greek name.
        long steps;  // 0: none found
    } cases[] = {
        {"Utf8TwoByteLetter", Charset::Utf8, "m\xC3\xBCsik", 1},
        {"Utf8FinalSigma", Charset::Utf8, "\xCF\x86\xCF\x8C\xCF\x82", 2},
        {"Cp437OnlyAToZ", Charset::Cp437, "m\xC3\xBCsik", 0},
        {"Cp437SameBytes", Charset::Cp437, "m\xC3\x9Csik", 1},
    };
    Charset saved = catalogueCharset;
    for (const Case& c : cases) {
        // Set before copyLower, which lowers by the current character set. findDirectory expects a
        // text already lowered that way, so the two calls must see the same setting. Under code
        // page 437 only A to Z change case, so the bytes C3 BC do not meet C3 9C.
        catalogueCharset = c.charset;
        char lowered[25];
        copyLower(lowered, c.entered);
        long steps = 0;
        DirNode* found = findDirectory(start, lowered, &steps);
        EXPECT_EQ(found != nullptr, c.steps != 0) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
    }
    // The character set is global, so the value found at the start is put back for the tests that
    // follow.
    catalogueCharset = saved;
    freeDirectoryChain(&start);
}

TEST_F(ListScreens, StatusLineOfTheDirectoryList) {
    // The title in 26 columns and two blanks after the four at the start.
    const std::string title =
        "    " + std::string(programTitle) + std::string(28 - std::strlen(programTitle), ' ');
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::string status;
    } cases[] = {
        // clang-format off
        {"NoSelection", {keys::Down}, title + "Count: 3      Current: 2"},
        {"Select92", {keys::F2, '9', '2', keys::Enter}, title + "Count: 2      Current: 1      Select: 92"},
        // clang-format on
    };
    for (const Case& c : cases) {
        headless::reset();
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(trimmed(1), c.status) << c.name;
    }
}

TEST_F(ListScreens, StatusLineTitleOfALongDirectoryName) {
    // The 24 characters leave 28 - 24 = 4 blanks before "Count:", the same column as with a short
    // name.
    const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 24 characters, the most a name holds
    writeCatalogue(line(name, "A.ZIP", "1", "B", "930101", "a"));
    keys({keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(trimmed(1), "    " + name + "    Count: 1      Current: 1");
}

TEST_F(ListScreens, LettersMoveTheDirectoryHighlightAndNeverOpen) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "a") +
                   line("BETA", "B.ZIP", "1", "B", "930101", "b") +
                   line("CHESS", "C.ZIP", "1", "B", "930101", "c") +
                   line("BRAVO", "D.ZIP", "1", "B", "930101", "d"));
    // The directories stand in rows 3 to 6: ALPHA, BETA, CHESS, BRAVO. Each b moves to the next
    // name beginning with it: row 4, then 6, then round to 4 again. A letter without a match
    // leaves the highlight where it was.
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        int highlightedRow;
    } cases[] = {
        {"First", {'b'}, 4},     {"UpperCase", {'B'}, 4},
        {"Next", {'b', 'b'}, 6}, {"WrapsToTheTop", {'b', 'B', 'b'}, 4},
        {"NoMatch", {'z'}, 3},
    };
    for (const Case& c : cases) {
        headless::reset();
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_TRUE(onDirectoryList()) << c.name;
        // No file list was loaded: a letter that matches just one directory must not open it
        // either.
        EXPECT_EQ(fileHead, nullptr) << c.name;
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.highlightedRow}) << c.name;
    }
}

TEST_F(ListScreens, KeysThatAreNoCommandsOfTheScreen) {
    // F7 and F8 exist only on the file list.
    keys({keys::F7, keys::F8});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_TRUE(onDirectoryList());
    EXPECT_EQ(messageRow(), "");
    // F7 would open the log or ask for its name, so both the stream and its recall list have to be
    // untouched.
    EXPECT_EQ(logStream, nullptr);
    EXPECT_EQ(logRecall, nullptr);
}

TEST_F(ListScreens, F10EndsTheProgramFromBothScreens) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
    } cases[] = {
        {"DirectoryList", {keys::F10}},
        {"FileList", {keys::Enter, keys::F10}},
    };
    for (const Case& c : cases) {
        headless::reset();
        keys(c.keys);
        EXPECT_EQ(run(), exited(0)) << c.name;
        // F10 has to be the last key taken, and no question may come before the exit. The cursor
        // is checked because the lists hide it and the shell needs it back.
        EXPECT_EQ(headless::keysLeft(), 0u) << c.name;
        EXPECT_TRUE(headless::cursorVisible()) << c.name;
    }
}

TEST_F(ListScreens, IndexCountsThatDoNotMatchTheDataFile) {
    struct Case {
        const char* name;
        int directory;
        int16_t count;
        std::vector<uint16_t> keys;
        bool fileList;
        std::string status;
        const char* message;
    } cases[] = {
        // clang-format off
        // CHESS is the last directory: its lines end with the data file.
        {"CountPastTheEnd", 2, 9, {keys::End, keys::Enter}, true, statusLine("CHESS", 2, 1), ""},
        {"CountZero", 0, 0, {keys::Enter}, false, statusLine(programTitle, 3, 1), "No files selected"},
        // clang-format on
    };
    for (const Case& c : cases) {
        headless::reset();
        // Writes the same catalogue again to get a correct index back, since the case before has
        // changed a count in it. The change must come after this.
        writeCatalogue(dir.read("cat.txt"));
        // CHESS claims 9 files but only 2 lines are left, so the list and its count follow the
        // lines really read. A count of 0 keeps ALPHA from being opened at all.
        setIndexCount(c.directory, c.count);
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(onFileList(), c.fileList) << c.name;
        EXPECT_EQ(headless::rowText(1), c.status) << c.name;
        EXPECT_EQ(messageRow(), c.message) << c.name;
        if (c.fileList) {
            EXPECT_EQ(headless::rowText(3), listRow(knight)) << c.name;
            EXPECT_EQ(headless::rowText(4), listRow(rook)) << c.name;
            EXPECT_EQ(trimmed(5), "") << c.name;
        }
    }
}

TEST_F(ListScreens, IndexRecordsThatReachIntoAnotherDirectory) {
    // A record's run ends where another directory's lines begin, so that the
    // title names the lines shown. Without a line of its own the directory
    // is not opened, as with a count of 0.
    const std::string catalogue = dir.read("cat.txt");
    // Where BETA's first line begins in the data file. Placed in ALPHA's record, it points at
    // lines that belong to another directory.
    const uint32_t betaOffset = static_cast<uint32_t>(catalogue.find("BETA"));
    struct Case {
        const char* name;
        int16_t count;
        uint32_t offset;
        std::vector<std::string> rows;
        const char* message;
    } cases[] = {
        {"CountPastTheRun", 5, 0, {one, two, old}, ""},
        {"OffsetOfAnotherDirectory", 3, betaOffset, {}, "No files selected"},
        {"OffsetInsideALine", 3, 5, {}, "No files selected"},
    };
    for (const Case& c : cases) {
        release();
        headless::reset();
        writeCatalogue(catalogue);
        std::string bytes = dir.read("CAT.X");
        // The index has 16 bytes before its first record, ALPHA's. A record holds the name in 25
        // bytes, the newest date in 7, the offset in 4 at position 32 and the count in 2 at
        // position 36, 38 bytes together.
        std::memcpy(&bytes[16 + 32], &c.offset, 4);
        std::memcpy(&bytes[16 + 36], &c.count, 2);
        dir.write("CAT.X", bytes);
        keys({keys::Enter});
        ASSERT_EQ(run(), waitedForKey) << c.name;
        // The file list opens exactly when at least one line of the directory itself was found;
        // otherwise the directory list stays with its message.
        EXPECT_EQ(onFileList(), !c.rows.empty()) << c.name;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(trimmed(3 + static_cast<int>(i)), rtrim(listRow(c.rows[i])))
                << c.name << " row " << i;
        if (!c.rows.empty()) {
            EXPECT_EQ(trimmed(3 + static_cast<int>(c.rows.size())), "") << c.name;
        }
        EXPECT_EQ(messageRow(), c.message) << c.name;
    }
}

TEST_F(ListScreens, IndexDatesThatDoNotMatchTheDataFile) {
    // The key, the text and ENTER.
    auto entered = [](uint16_t key, const std::string& text) {
        return KeySeq{key} + typed(text) + KeySeq{keys::Enter};
    };
    const std::string logPath = dir.path("OUT.LOG");
    // Run after each selection: the log's first line names the directory the program believes it
    // is showing, which the status line is then compared with.
    const KeySeq writeAndClose = entered(keys::F7, logPath) + KeySeq{keys::F8};
    struct Case {
        const char* name;
        int directory;
        const char* newest;  // in the index, for the directory
        KeySeq keys;         // then F7 with the log's name, and F8
        std::string status;
        const char* logged;  // the log's first line
    } cases[] = {
        // clang-format off
        // ALPHA's files reach 930101, its record says 900101: the selection
        // keeps files that the record's date would drop.
        {"SelectOnTheFileList", 0, "900101", KeySeq{keys::Enter} + entered(keys::F2, "92"), statusLine("ALPHA", 2, 1, "92"), "ALPHA"},
        {"SelectAfterStepping", 1, "800101", KeySeq{keys::Enter, keys::CtrlPgDn} + entered(keys::F2, "91"), statusLine("BETA", 1, 1, "91"), "BETA"},
        {"SelectAfterFind", 0, "900101", entered(keys::F5, "disk") + entered(keys::F2, "92"), statusLine("ALPHA", 2, 1, "92"), "ALPHA"},
        // clang-format on
    };
    const std::string catalogue = dir.read("cat.txt");
    for (const Case& c : cases) {
        release();
        headless::reset();
        // With the log already there, F7 would ask whether to append, and the queued F8 would be
        // taken as the answer to that question.
        std::filesystem::remove(logPath);
        writeCatalogue(catalogue);
        std::string bytes = dir.read("CAT.X");
        // The date sits 25 bytes into a 38-byte record after the 16 bytes at the start: position
        // 41 for ALPHA and 16 + 38 + 25 = 79 for BETA. The 7 bytes are the six digits and their
        // NUL.
        std::memcpy(&bytes[16 + 38 * static_cast<size_t>(c.directory) + 25], c.newest, 7);
        dir.write("CAT.X", bytes);
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(headless::rowText(1), c.status) << c.name;
        keys(writeAndClose);
        // The program is waiting on the file list, so it is that screen which has to be resumed
        // for the log keys to count.
        ASSERT_EQ(resume(runFileListScreen), waitedForKey) << c.name;
        EXPECT_EQ(messageRow(), "Log file closed") << c.name;
        std::string logged = dir.read("OUT.LOG");
        EXPECT_EQ(logged.substr(0, logged.find('\r')), c.logged) << c.name;
        // Back on the directory list, the shown directory is highlighted.
        keys({keys::Esc});
        ASSERT_EQ(resume(runFileListScreen), scenario::returned) << c.name;
        // The directory list's position must agree with the log even though the record's date
        // alone would have dropped the directory from the selection.
        EXPECT_STREQ(asDir(directoryView.current)->record.name, c.logged) << c.name;
    }
}

TEST_F(ListScreens, AFailedLoadChangesNothing) {
    ReadPathOnly readPath;  // read failures: the data file is read
    // Opening: nothing of the data file is buffered yet, so the load reads.
    ASSERT_EQ(run(), waitedForKey);
    // The next read fails with error 5, which the message row reports as "Access denied". The
    // fault is armed only after the first run, so that starting the program is not affected.
    faults::arm(faults::Kind::Read, 1, 5);
    keys({keys::Enter});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    // Shows that the load really met the fault. If the lines had come from somewhere else, the
    // other checks would prove nothing.
    EXPECT_EQ(faults::fired(faults::Kind::Read), 1);
    EXPECT_TRUE(onDirectoryList());
    EXPECT_EQ(messageRow(), "Access denied");
    EXPECT_EQ(fileHead, nullptr);
    EXPECT_EQ(highlightedRows(), std::vector<int>{3});

    // Stepping: CHESS's last line has no line end, so reading it asks the
    // file for more.
    faults::clear();
    // Goes to BETA without a fault to have a file list on the screen that the failed step can be
    // compared with.
    keys({keys::Down, keys::Enter});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    ASSERT_EQ(headless::rowText(1), statusLine("BETA", 1, 1));
    faults::arm(faults::Kind::Read, 1, 5);
    keys({keys::CtrlPgDn});
    ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    EXPECT_EQ(faults::fired(faults::Kind::Read), 1);
    EXPECT_EQ(messageRow(), "Access denied");
    EXPECT_EQ(headless::rowText(1), statusLine("BETA", 1, 1));
    EXPECT_EQ(headless::rowText(3), listRow(bold));
    ASSERT_NE(fileHead, nullptr);
    // The old list must still be in place as well as on the screen: the new one may replace it
    // only once it has been loaded completely.
    EXPECT_STREQ(fileHead->record.fileName, "BOLD.ZIP");
    // Counts from 0, so 1 is BETA. The failed step must not have moved it, or the next CtrlPgDn
    // would pass over CHESS.
    EXPECT_EQ(directoryView.index, 1);

    faults::clear();
    keys({keys::CtrlPgDn});
    ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    EXPECT_EQ(headless::rowText(1), statusLine("CHESS", 2, 1));
    EXPECT_EQ(directoryView.index, 2);
}

TEST_F(ListScreens, ResizeRefitsTheWindowsAndRedraws) {
    std::string text;
    char name[16];
    // Thirty files are more than the list can show on any of the screen heights used here, so the
    // file list has to scroll.
    for (int i = 1; i <= 30; ++i) {
        std::snprintf(name, sizeof name, "F%02d.ZIP", i);
        text += line("MANY", name, "1", "B", "930101", "file");
    }
    writeCatalogue(text);

    // Smaller: the highlight was on the list's last row, and stays in sight.
    keys({keys::Enter, keys::End});
    ASSERT_EQ(run(), waitedForKey);
    ASSERT_EQ(highlightedRows(), std::vector<int>{23});
    // Changes the terminal's size only. The program takes notice when it gets the Resize key
    // pushed next.
    platform::video::resize(24, 80);
    keys({keys::Resize});
    ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    // Four rows go to the status line, the headings, the legend and the messages: 24 - 4 = 20. The
    // list now ends in row 22, and with F30 kept there its first row shows F11.
    EXPECT_EQ(listWindow.height, 20);
    EXPECT_EQ(highlightedRows(), std::vector<int>{22});
    EXPECT_EQ(headless::rowText(22), listRow(fileLine("F30.ZIP", "1", "B", "930101", "file")));
    EXPECT_EQ(headless::rowText(3), listRow(fileLine("F11.ZIP", "1", "B", "930101", "file")));
    EXPECT_EQ(trimmed(23).substr(0, 10), "  F1-Help ");
    EXPECT_EQ(trimmed(24), "");
    EXPECT_EQ(headless::rowText(1), statusLine("MANY", 30, 30));

    // Larger, on the directory list.
    keys({keys::Esc});
    // ESC makes the file list's loop return, so the directory list has to be resumed for the next
    // keys.
    ASSERT_EQ(resume(runFileListScreen), scenario::returned);
    platform::video::resize(30, 80);
    keys({keys::Resize});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    EXPECT_EQ(listWindow.height, 26);
    EXPECT_EQ(trimmed(29), "  F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit");
    EXPECT_EQ(trimmed(30), "");
    // Row 24 held the legend on a 25-row screen. Now it is part of the list, which has one entry,
    // so the old legend must be gone.
    EXPECT_EQ(trimmed(24), "");
    EXPECT_EQ(trimmed(3), rtrim(listRow(directoryLine("MANY", "930101", 30), 42)));
}

TEST_F(ListScreens, ResizeDuringAPromptKeepsItsTextAndRedrawsAfter) {
    writeCatalogue(line("OLD", "A.ZIP", "1", "B", "910101", "a") +
                   line("NEW", "B.ZIP", "1", "B", "930101", "b"));
    // The terminal grows while "9" is typed; the prompt moves to the new last
    // row with its text, and the list screen is drawn again in full after.
    platform::video::resize(30, 80);
    // The resize comes between the two digits. If it dropped the 9 or ended the prompt, the
    // selection would not read 93, which leaves only NEW in the list.
    keys({keys::F2, '9', keys::Resize, '3', keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageWindow.row, 30);
    EXPECT_EQ(headless::rowText(1), statusLine(programTitle, 1, 1, "93"));
    // The headings prove a full redraw: a program that refreshed only the prompt's own rows would
    // leave them in their old state.
    EXPECT_EQ(trimmed(2), " Directory name            Newest   Files");
    EXPECT_EQ(trimmed(29), "  F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit");
    EXPECT_EQ(trimmed(30), "");
}

TEST_F(ListScreens, ResizeKeepsAPendingMessageUntilTheNextKey) {
    writeCatalogue(line("OLD", "A.ZIP", "1", "B", "910101", "a"));
    platform::video::resize(30, 80);
    // F6 without an earlier search gives a message. Resize arrives as a key too, but must not
    // count as the key press that clears it; the message moves to the new last row.
    keys({keys::F6, keys::Resize});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageWindow.row, 30);
    EXPECT_EQ(trimmed(30), "Search string not defined");
    EXPECT_EQ(trimmed(29), "  F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit");
    keys({keys::Down});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    EXPECT_EQ(trimmed(30), "");
    // The next real key clears the pending status together with the text on the screen.
    EXPECT_EQ(statusCode, 0);
}

TEST_F(ListScreens, ResizeRefitsAnOpenPromptAndItsLegend) {
    writeCatalogue(line("OLD", "A.ZIP", "1", "B", "910101", "a"));
    const std::string prompt = "Output log file name: ";
    const std::string legend = "  ESC-Cancel  \x18\x19-Recall";
    struct Case {
        const char* name;
        int before;          // characters typed at 100 columns
        int after;           // typed once the terminal is 80 columns wide
        // The prompt takes 22 columns. At 80 that leaves 58 cells, one of them for the cursor
        // after the last character, hence 57 characters that can be typed. A longer text from
        // before is cut only in view and fills all 58.
        size_t fieldLength;  // what the field shows on 80 columns
    } cases[] = {
        // 77 characters fit at 100 columns, 57 at 80: further typing is refused.
        {"short text, then typing past the new width", 10, 60, 57},
        // A text longer than the new field is kept whole; the view is cut.
        {"text longer than the new field", 70, 5, 80 - prompt.size()},
    };
    for (const Case& c : cases) {
        release();
        platform::headless::Adapter wide;
        // Has to be set before the reset, which starts the headless screen from this adapter.
        wide.columns = 100;
        headless::reset(wide);
        keys({keys::Enter, keys::F7});
        type(std::string(static_cast<size_t>(c.before), 'a'));
        // Queued between the two texts, so the terminal shrinks while the prompt is open and only
        // the b's are typed into the narrower field.
        headless::pushResize(25, 80);
        type(std::string(static_cast<size_t>(c.after), 'b'));
        ASSERT_EQ(run(), waitedForKey) << c.name;  // in the prompt, waiting for a key
        // The prompt and the typed text are plain ASCII, so byte positions in the row are columns
        // as well.
        std::string field = headless::rowText(25).substr(prompt.size());
        EXPECT_EQ(headless::rowText(25).substr(0, prompt.size()), prompt) << c.name;
        EXPECT_EQ(rtrim(field).size(), c.fieldLength) << c.name;
        EXPECT_EQ(trimmed(24), legend) << c.name;
    }
}

TEST_F(ListScreens, TheMouseIsIgnoredInPrompts) {
    writeCatalogue(line("OLD", "A.ZIP", "1", "B", "910101", "a") +
                   line("NEW", "B.ZIP", "1", "B", "930101", "b"));
    // "93" is in the date prompt's recall list; a wheel step in the prompt
    // must not bring it back, nor a click end the prompt.
    keys({keys::F2});
    type("93");
    keys({keys::Enter, keys::F2});
    type("9");
    // WheelUp, if taken as Up, would put "93" in the field, and the list would shrink to NEW. With
    // "9" both directories stay, so the count of 2 and the shown text give it away.
    keys({keys::WheelUp, keys::MouseClick, keys::WheelDown, keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(headless::rowText(1), statusLine(programTitle, 2, 1, "9"));
}

TEST_F(ListScreens, MouseClicksOnTheLists) {
    struct Case {
        const char* name;
        int row;
        std::vector<uint16_t> keys;
        bool fileList;
        std::string status;
        int highlightedRow;
    } cases[] = {
        // clang-format off
        {"MovesTheHighlight", 5, {keys::MouseClick}, false, statusLine(programTitle, 3, 3), 5},
        {"OnTheHighlightedDirectoryOpensIt", 5, {keys::MouseClick, keys::MouseClick}, true, statusLine("CHESS", 2, 1), 3},
        {"BelowTheLastDirectory", 9, {keys::MouseClick}, false, statusLine(programTitle, 3, 1), 3},
        {"OnTheHeadings", 2, {keys::MouseClick}, false, statusLine(programTitle, 3, 1), 3},
        {"WheelDownMovesThreeRows", 2, {keys::WheelDown}, false, statusLine(programTitle, 3, 3), 5},
        {"OnTheFileList", 4, {keys::Enter, keys::MouseClick, keys::MouseClick}, true, statusLine("ALPHA", 3, 2), 4},
        // clang-format on
    };
    // A first click on row 5 highlights CHESS, and a second on the highlighted row opens it. On
    // the file list the second click does nothing. The wheel asks for three rows down from the
    // first, but the list ends at the third directory.
    for (const Case& c : cases) {
        headless::reset();
        // The position holds for all clicks of the case, so two of them hit the same row. It is
        // set after the reset, which starts the headless state afresh.
        headless::setMouse(c.row, 10);
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(onFileList(), c.fileList) << c.name;
        EXPECT_EQ(headless::rowText(1), c.status) << c.name;
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.highlightedRow}) << c.name;
    }
}

TEST_F(ListScreens, ACatalogueRewrittenWhileTheProgramRuns) {
    // Rewritten puts a line in front of the old text, which shifts all the offsets in the index;
    // Touched leaves the bytes alone and changes only the file's time.
    enum Change { Rewritten, Touched };
    struct Case {
        const char* name;
        KeySeq before;  // keys while the catalogue is as indexed
        Change change;
        KeySeq after;
        bool fileList;
        std::string status;
    } cases[] = {
        // clang-format off
        {"Enter", {}, Rewritten, {keys::Enter}, false, statusLine(programTitle, 3, 1)},
        {"OnlyTheTimeChanged", {}, Touched, {keys::Enter}, false, statusLine(programTitle, 3, 1)},
        {"NextDirectory", {keys::Enter}, Rewritten, {keys::CtrlPgDn}, true, statusLine("ALPHA", 3, 1)},
        {"FindFromTheDirectoryList", {}, Rewritten, {keys::F5, 'o', 'l', 'd', keys::Enter}, false, statusLine(programTitle, 3, 1)},
        {"FindFromTheFileList", {keys::Enter}, Rewritten, {keys::F5, 'k', 'n', 'i', keys::Enter, 'y'}, true, statusLine("ALPHA", 3, 1)},
        {"GoToDirectory", {keys::Enter}, Rewritten, {keys::F3, 'b', keys::Enter}, true, statusLine("ALPHA", 3, 1)},
        // clang-format on
    };
    const std::string indexed = dir.read("cat.txt");
    for (const Case& c : cases) {
        release();
        headless::reset();
        writeCatalogue(indexed);
        keys(c.before);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        if (c.change == Rewritten) {
            // Other lines at the same offsets: shown, they would be wrong.
            dir.write("cat.txt", "ZULU,,Z.ZIP,,1,B,990101,Zulu\n" + indexed);
        } else {
            // One hour is far beyond the resolution of any file time, so the change is sure to be
            // noticed. The same bytes with a new time must be refused just like new ones.
            std::filesystem::last_write_time(
                data, std::filesystem::last_write_time(data) + std::chrono::hours(1));
        }
        keys(c.after);
        // No case changes screens after the rewrite, so fileList names both the screen to resume
        // and the one expected at the end.
        ASSERT_EQ(c.fileList ? resume(runFileListScreen) : resume(runDirectoryListScreen),
                  waitedForKey)
            << c.name;
        EXPECT_EQ(onFileList(), c.fileList) << c.name;
        EXPECT_EQ(headless::rowText(1), c.status) << c.name;
        EXPECT_EQ(messageRow(), "Data file has changed: restart to rebuild the index") << c.name;
        // The inserted line has its directory in capitals and its description in mixed case.
        // Searching for both makes sure that neither part was shown.
        EXPECT_EQ(screenText().find("ZULU"), std::string::npos) << c.name;
        EXPECT_EQ(screenText().find("Zulu"), std::string::npos) << c.name;
    }
    // Leaves the catalogue as the index knows it, since the last case has rewritten it.
    dir.write("cat.txt", indexed);
}

TEST_F(ListScreens, ListsLongerThanA16BitCount) {
    std::string text;
    char name[16];
    // Every line has a directory name of its own, so there are 40000 directories, more than the
    // 32767 that a signed 16-bit count can hold.
    for (int i = 1; i <= 40000; ++i) {
        std::snprintf(name, sizeof name, "D%05d", i);
        text += std::string(name) + ",,A.ZIP,,1,B,930101,x\n";
    }
    writeCatalogue(text);
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        long current;
        int highlightedRow;
        const char* shown;
    } cases[] = {
        {"End", {keys::End}, 40000, 23, "D40000"},
        {"EndThenHome", {keys::End, keys::Home}, 1, 3, "D00001"},
    };
    for (const Case& c : cases) {
        headless::reset();
        keys(c.keys);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(headless::rowText(1), statusLine(programTitle, 40000, c.current)) << c.name;
        // After End the last directory stands in the last of the 21 list rows, row 23. Home must
        // come back to the true first one, which a wrapped position would miss.
        EXPECT_EQ(highlightedRows(), std::vector<int>{c.highlightedRow}) << c.name;
        // Skips the blank in front of the row and takes the six characters of the name.
        EXPECT_EQ(headless::rowText(c.highlightedRow).substr(1, 6), c.shown) << c.name;
    }
}

// A catalogue shown as UTF-8: every column of both lists and the title
// line up by cells whatever the characters' bytes and widths; a field that
// its byte capacity cut inside a character shows the whole ones before the
// cut; what must not reach the terminal shows as placeholders.
class Utf8Lists : public scenario::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        // Set before any test writes its catalogue. With Auto the program would choose the
        // character set itself.
        charsetChoice = CharsetChoice::Utf8;
    }
    void TearDown() override {
        // Both the choice and the character set it led to are global, so both go back to what the
        // other tests expect.
        charsetChoice = CharsetChoice::Auto;
        Scenario::TearDown();
        catalogueCharset = Charset::Cp437;
    }
    // text, which takes cells cells, padded with blanks to width cells.
    static std::string pad(const std::string& text, int cells, int width) {
        // cells is passed in because the byte length says nothing about the width here. The max
        // keeps the count at 0 for text that already fills the field; a negative number would
        // become a huge size_t.
        return text + std::string(static_cast<size_t>(std::max(width - cells, 0)), ' ');
    }
    // A list row: a blank, then text taking cells cells, to 80 cells.
    static std::string row(const std::string& text, int cells) {
        return " " + pad(text, cells, 79);
    }
    // The file line's fields after the name: size, type, date, then the
    // description taking cells cells.
    static std::string fileLineOf(const std::string& name, int nameCells, const std::string& size,
                                  const std::string& description, int cells) {
        // The columns add up to the 79 that row expects: 12 for the name, 1 blank, 7 for the size,
        // 13 for type and date with their blanks, and 46 for the description.
        return pad(name, nameCells, 12) + " " + std::string(7 - size.size(), ' ') + size +
               "  B  930101  " + pad(description, cells, 46);
    }
};

TEST_F(Utf8Lists, ColumnsLineUpByCells) {
    const std::string cafe = "CAF\xc3\x89";                           // 2-byte: 4 cells
    const std::string wide = "\xe4\xb8\xad\xe6\x96\x87\xe7\x9b\xae";  // 3 wide: 6 cells
    // 23 letters and a two-byte character make 25 bytes. A directory name keeps 24, so only the
    // first half of the last character is stored, and the lists must show the 23 letters alone.
    const std::string cut = std::string(23, 'D') + "\xc3\xa9";        // 25 bytes: cut at 24
    const std::string resumeFile = "R\xc3\x89SUM\xc3\x89.TXT";        // 10 cells in 12 bytes
    const std::string mixed =
        "Caf\xc3\xa9 \xe2\x82\xac "
        "\xe4\xb8\xad e\xcc\x81";                                        // 11 cells
    // The same for the other two fields: a file name keeps 12 bytes, 11 letters and half a
    // character, and a description 46, 45 letters and one byte of three.
    const std::string longName = "ABCDEFGHIJK\xc3\xa9";                  // 13 bytes: cut at 12
    const std::string longText = std::string(45, 'x') + "\xe2\x82\xac";  // cut at 46
    writeCatalogue(line(cafe, resumeFile, "100", "B", "930101", mixed) +
                   line(cafe, longName, "2", "B", "930101", longText) +
                   line(wide, "A.ZIP", "3", "B", "930101", "plain") +
                   line(cut, "B.ZIP", "4", "B", "930101", "plain"));
    keys({keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(catalogueCharset, Charset::Utf8);
    EXPECT_EQ(headless::rowUtf8(3), row(fileLineOf(resumeFile, 10, "100", mixed, 11), 79));
    EXPECT_EQ(headless::rowUtf8(4),
              row(fileLineOf("ABCDEFGHIJK", 11, "2", std::string(45, 'x'), 45), 79));
    // The title has four blanks and 26 cells for the name. The rest of the status line, from
    // column 31 on, is taken from one built with an empty name.
    const std::string title = "    " + pad(cafe, 4, 26) + statusLine("", 2, 1).substr(30);
    EXPECT_EQ(headless::rowUtf8(1), title);

    keys({keys::Esc});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    // The part of a directory row after its 24-cell name column, so that the name can be padded by
    // cells in front of it.
    const std::string tail = directoryLine("", "930101", 2).substr(24);
    EXPECT_EQ(headless::rowUtf8(3), row(pad(cafe, 4, 24) + tail, 40));
    EXPECT_EQ(headless::rowUtf8(4),
              row(pad(wide, 6, 24) + directoryLine("", "930101", 1).substr(24), 40));
    EXPECT_EQ(
        headless::rowUtf8(5),
        row(pad(std::string(23, 'D'), 23, 24) + directoryLine("", "930101", 1).substr(24), 40));
    // The index holds the catalogue's bytes, the cut name as the parser cut it.
    std::string indexBytes = dir.read("CAT.X");
    // The half character is kept in the index and dropped only for display. The added NUL shows
    // that the stored name ends right there.
    EXPECT_NE(indexBytes.find(cut.substr(0, 24) + '\0'), std::string::npos);
}

TEST_F(Utf8Lists, WhatMustNotReachTheTerminalShowsAsPlaceholders) {
    const std::string fffd = "\xef\xbf\xbd";
    // The literal is split after each escape because a hex escape goes on as long as hex digits
    // follow: "\x85b" would be read as one number.
    writeCatalogue(line("DIR", "A.ZIP", "1", "B", "930101",
                        "a\xc2\x85"
                        "b\xe2\x80\xae"
                        "c\xe2\x80\xa8"
                        "d\x1b"
                        "e\xff"
                        "f\xe2\x81\xa6"
                        "g\xe2\x80\x8f"
                        "h"));
    keys({keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    // Control characters, direction marks, line separators and invalid bytes each turn into one
    // U+FFFD. Only ESC shows as the arrow that code page 437 has in its place. Eight letters and
    // seven replacements make the 15 cells given below.
    const std::string shown = "a" + fffd + "b" + fffd + "c" + fffd +
                              "d\xe2\x86\x90"
                              "e" +
                              fffd + "f" + fffd + "g" + fffd + "h";
    EXPECT_EQ(headless::rowUtf8(3), row(fileLineOf("A.ZIP", 5, "1", shown, 15), 79));
}

TEST_F(Utf8Lists, ACatalogueShownInCodePage437KeepsItsBytes) {
    // Replaces the choice made in SetUp. The same UTF-8 bytes now count as one character and one
    // column each, so CAF with its two-byte letter takes five columns.
    charsetChoice = CharsetChoice::Cp437;
    const std::string cafe = "CAF\xc3\x89";
    writeCatalogue(line(cafe, "A.ZIP", "1", "B", "930101", "caf\xc3\xa9"));
    keys({keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(catalogueCharset, Charset::Cp437);
    EXPECT_EQ(headless::rowText(1), statusLine(cafe, 1, 1));
    EXPECT_EQ(headless::rowText(3), listRow(fileLine("A.ZIP", "1", "B", "930101", "caf\xc3\xa9")));
    keys({keys::Esc});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    EXPECT_EQ(headless::rowText(3), listRow(directoryLine(cafe, "930101", 1)));
}

// Random catalogues browsed by random keys: every screen on the way, as a
// hash of its cells, its attributes and the cursor, against the screens
// recorded in tests/ui/random_browsing.golden. PELDRA_RECORD_SCREENS=1
// writes that file afresh instead of comparing.
class RandomBrowsing : public scenario::Scenario {
protected:
    void TearDown() override {
        // The cases below switch between both character sets, so whichever came last must not
        // remain for other tests.
        charsetChoice = CharsetChoice::Auto;
        Scenario::TearDown();
        catalogueCharset = Charset::Cp437;
    }

    // A generator whose draws are the same on every library.
    struct Draw {
        explicit Draw(uint32_t seed) : engine(seed) {}
        // The C++ standard fixes the numbers mt19937 gives for a seed, but not how a distribution
        // turns them into a range, so the remainder is used instead. n must not be 0. The slight
        // bias towards small values does not matter here.
        uint32_t below(uint32_t n) { return static_cast<uint32_t>(engine() % n); }
        template <class T, size_t N>
        const T& pick(const T (&items)[N]) {
            return items[below(N)];
        }
        std::mt19937 engine;
    };

    // Directories drawn from a small set of names (so that one name comes
    // back later, letters find several, and Go to directory has choices),
    // some without a name; runs of 1 to 3 lines or, in the larger cases, up
    // to 40; dates of varied length.
    static std::string catalogue(Draw& draw, bool utf8, bool large) {
        static const char* const names[] = {
            "ALPHA",     "ASTRO/MAP",  "BETA",        "BASIC/LIB",   "CHESS",
            "CARDS",     "DISK/UTILS", "GAMES/CARDS", "GAMES/BOARD", "MUSIC",
            "SOUND/MOD", "TOOLS",      "UTILS/DISK",  "ZIP",         "Z/LONGER/NAME/OF/24CHAR",
            "",          "mixed/Case"};
        static const char* const utf8Names[] = {"CAF\xc3\x89", "\xc3\x89T\xc3\x89",
                                                "\xe4\xb8\xad\xe6\x96\x87", "NA\xc3\xAFVE"};
        static const char* const words[] = {"tool",  "Readme", "game",   "disk",   "zip",
                                            "sound", "chess",  "editor", "viewer", "x"};
        std::string text;
        // The large flag decides only this number: 1 to 90 directories instead of 1 to 30.
        int directories = 1 + static_cast<int>(draw.below(large ? 90 : 30));
        for (int d = 0; d < directories; ++d) {
            // The draw for a UTF-8 name is made only when utf8 is set, because && stops before it
            // otherwise. Adding or removing a draw anywhere changes all that follow from the same
            // seed, and with them the recorded screens.
            std::string name = utf8 && draw.below(3) == 0 ? draw.pick(utf8Names) : draw.pick(names);
            // The inner draw comes first: one run in four may have up to 40 lines, the others have
            // up to 3.
            int lines = 1 + static_cast<int>(draw.below(draw.below(4) == 0 ? 40 : 3));
            for (int l = 0; l < lines; ++l) {
                char file[16], date[8];
                std::snprintf(file, sizeof file, "F%u.ZIP", draw.below(1000));
                std::snprintf(date, sizeof date, "%02u%02u%02u", 85 + draw.below(15),
                              1 + draw.below(12), 1 + draw.below(28));
                std::string when = date;
                // One date in eight is cut to 0 to 5 characters, so that empty and incomplete
                // dates reach the lists and the selection.
                if (draw.below(8) == 0) when.resize(draw.below(6));
                std::string description = std::string(draw.pick(words)) + " " + draw.pick(words);
                text += line(name, file, std::to_string(draw.below(99999)), "B", when, description);
            }
        }
        return text;
    }

    // One action: a key, or a command with the text it prompts for.
    static std::vector<uint16_t> action(Draw& draw) {
        // F10, F7 and F8 are left out, so no sequence ends by the exit key or writes a log. 'y'
        // and 'n' are there to answer the questions that come up, and act as letters otherwise.
        static const uint16_t moves[] = {keys::Up,   keys::Down,     keys::PgUp,     keys::PgDn,
                                         keys::Home, keys::End,      keys::Enter,    keys::Esc,
                                         keys::F6,   keys::CtrlPgUp, keys::CtrlPgDn, 'y',
                                         'n'};
        // Fifteen characters, the bound of the draw below. The two have to be changed together.
        static const char* const letters = "ABCDGMSTUZabcz9";
        static const char* const dates[] = {"", "9", "90", "93", "95", "9701", "99"};
        static const char* const directoryTexts[] = {"", "a", "cards", "utils", "/", "zz", "s"};
        static const char* const findTexts[] = {"", "tool", "readme", "zip", "xyz", "f1", "e"};
        // Builds the command key, the text's bytes and ENTER as one action, so no recorded step
        // ends in the middle of a prompt's text.
        auto prompted = [](uint16_t key, const char* text) {
            std::vector<uint16_t> codes{key};
            for (const char* p = text; *p; ++p) codes.push_back(static_cast<uint8_t>(*p));
            codes.push_back(keys::Enter);
            return codes;
        };
        // Of twelve equal chances two go to a letter, one each to F2, F3 and F5 with a text, and
        // the other seven to a single key from moves.
        switch (draw.below(12)) {
            case 0:
            case 1:
                return {static_cast<uint16_t>(static_cast<uint8_t>(letters[draw.below(15)]))};
            case 2:
                return prompted(keys::F2, draw.pick(dates));
            case 3:
                return prompted(keys::F3, draw.pick(directoryTexts));
            case 4:
                return prompted(keys::F5, draw.pick(findTexts));
            default:
                return {draw.pick(moves)};
        }
    }

    // The row with the program's title as the screens were recorded with:
    // "PELDRA 2.2" in its place, the blanks after it taken or given so that
    // what follows keeps its column.
    static std::string withRecordedTitle(std::string row) {
        const std::string title = programTitle, recorded = "PELDRA 2.2";
        size_t at = row.find(title);
        // Rows without the title pass unchanged, as do all rows while the title is still the
        // recorded one.
        if (at == std::string::npos || title == recorded) return row;
        row.replace(at, title.size(), recorded);
        size_t after = at + recorded.size();
        // A title of 12 characters is replaced by the 10 recorded ones and gets 2 blanks after it;
        // one of 8 loses up to 2 of the blanks that follow. Only blanks are ever removed, so
        // neighbouring text is not eaten.
        if (recorded.size() < title.size())
            row.insert(after, title.size() - recorded.size(), ' ');
        else
            row.erase(after, std::min(recorded.size() - title.size(),
                                      row.find_first_not_of(' ', after) - after));
        return row;
    }

    // How a run ended as the file records it: the exit code, -1 when the
    // code returned, -2 when it waited for a key.
    static int recordedCode(const Outcome& outcome) {
        // The two outcomes without an exit code are checked first and get negative numbers, which
        // keeps them apart from a normal exit with 0.
        if (outcome == scenario::waitedForKey) return -2;
        if (outcome == scenario::returned) return -1;
        return outcome.code;
    }

    static uint64_t screenHash() {
        // Each byte is XORed in and the result multiplied, in the manner of FNV-1a, so order
        // matters as well as content. The start value and the multiplier are part of every
        // recorded hash: changing either means recording the file again.
        uint64_t hash = 1469598103934665603ull;
        auto add = [&hash](unsigned char byte) {
            hash ^= byte;
            hash *= 1099511628211ull;
        };
        for (int row = 1; row <= headless::rows(); ++row) {
            // The title is brought back to its recorded form before hashing, so a new title in the
            // program does not change the hashes.
            for (unsigned char c : withRecordedTitle(headless::rowUtf8(row))) add(c);
            for (int column = 1; column <= headless::columns(); ++column)
                add(headless::attributeAt(row, column));
        }
        // The cursor goes in as one byte per coordinate, which is enough for the screen sizes used
        // here.
        add(static_cast<unsigned char>(headless::cursorRow()));
        add(static_cast<unsigned char>(headless::cursorColumn()));
        add(headless::cursorVisible() ? 1 : 0);
        return hash;
    }
};

TEST_F(RandomBrowsing, ScreensAsRecorded) {
    const std::string golden = std::string(PELDRA_TEST_SOURCE_DIR) + "/ui/random_browsing.golden";
    // Only the variable's presence counts, not its value: setting it to 0 records as well.
    const bool record = std::getenv("PELDRA_RECORD_SCREENS") != nullptr;
    std::vector<std::string> expected;
    if (!record) {
        std::FILE* in = std::fopen(golden.c_str(), "r");
        ASSERT_NE(in, nullptr) << golden;
        char row[64];
        while (std::fgets(row, sizeof row, in)) expected.emplace_back(row);
        std::fclose(in);
    }
    std::string recorded;
    size_t at = 0;
    constexpr int cases = 60;
    // 60 cases of 40 actions give 2400 lines in the golden file, one for each action.
    constexpr int actions = 40;
    for (int c = 0; c < cases; ++c) {
        // Each case has its own seed, 1000 to 1059, so a change in one case's draws leaves the
        // other cases as they were. The catalogue is drawn first and the actions continue from the
        // same generator.
        Draw draw(static_cast<uint32_t>(1000 + c));
        // Every fourth case is in UTF-8 and every third has a large catalogue. As 3 and 4 share no
        // factor, all combinations of the two occur.
        bool utf8 = c % 4 == 3;
        charsetChoice = utf8 ? CharsetChoice::Utf8 : CharsetChoice::Cp437;
        writeCatalogue(catalogue(draw, utf8, c % 3 == 2));
        std::vector<uint16_t> sequence;
        std::string taken;  // the keys so far, for the message
        for (int a = 0; a < actions; ++a) {
            for (uint16_t code : action(draw)) {
                sequence.push_back(code);
                char hex[8];
                std::snprintf(hex, sizeof hex, "%04X ", code);
                taken += hex;
            }
            headless::reset();
            // The whole sequence so far is replayed from a fresh screen after each action, rather
            // than resumed, so resume's choice between the two list screens is not needed.
            keys(sequence);
            Outcome outcome = run();
            char row[64];
            std::snprintf(row, sizeof row, "%d %d %d %016llx\n", c, a, recordedCode(outcome),
                          static_cast<unsigned long long>(screenHash()));
            recorded += row;
            if (record) continue;
            // Stops with a clear failure when the golden file has fewer lines than there are
            // actions, instead of reading past its end.
            ASSERT_LT(at, expected.size());
            // at has already moved on when the message is built, hence the at - 1 there. FAIL ends
            // the test at the first difference, with the keys that led to it and the screen as
            // text.
            if (expected[at++] != row) {
                std::string screen;
                for (int r = 1; r <= headless::rows(); ++r) screen += headless::rowUtf8(r) + "\n";
                FAIL() << "case " << c << " after action " << a << " (keys " << taken
                       << "): expected " << expected[at - 1] << "got " << row << screen;
            }
        }
    }
    // The file is written only after all cases have run, so a recording that stops early leaves
    // the old one in place.
    if (record) {
        std::FILE* out = std::fopen(golden.c_str(), "w");
        ASSERT_NE(out, nullptr) << golden;
        std::fputs(recorded.c_str(), out);
        std::fclose(out);
    } else {
        // Lines left over mean that the file was recorded with more cases or actions than were run
        // now.
        EXPECT_EQ(at, expected.size());
    }
}

}  // namespace
