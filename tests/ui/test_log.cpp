// The output log in the running program: the records' bytes, opening a new
// or an existing file, logical names, closing, and a disk that will not take
// the text (the log stays open so that nothing is lost, also at F10).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/scenario.h"

namespace {

namespace headless = platform::headless;
namespace faults = platform::faults;
using scenario::exited;
using scenario::waitedForKey;

using scenario::sample::bold;
using scenario::sample::one;
using scenario::sample::two;
const std::string oneRecord = "ALPHA\r\n" + one + "\r\n\r\n";
const std::string boldRecord = "BETA\r\n" + bold + "\r\n\r\n";

class OutputLog : public scenario::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        writeCatalogue(scenario::sample::catalogue);
        logPath = dir.path("OUT.LOG");
    }
    // ENTER on ALPHA, then F7 with the log's name typed.
    void openAndWrite() {
        keys({keys::Enter, keys::F7});
        type(logPath);
        keys({keys::Enter});
    }
    // The log open with one record written, then the key on a disk that
    // takes no more: the close it makes fails.
    void keyOnAFullDisk(Key key) {
        openAndWrite();
        ASSERT_EQ(run(), waitedForKey);
        faults::arm(faults::Kind::ShortWrite, 1, 0, true, 0);
        keys({key});
        ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    }
    std::string logPath;
};

TEST_F(OutputLog, AnExistingFileIsAppendedToOrEmptied) {
    struct Case {
        const char* name;
        uint16_t answer;
        std::string content;
        const char* message;  // after F8
    } cases[] = {
        {"AppendOnY", 'Y', "old entry\r\n" + oneRecord, "Log file closed"},
        {"EmptyOnN", 'n', oneRecord, "Log file closed"},
        {"OtherKeyTouchesNothing", 'x', "old entry\r\n", ""},
    };
    for (const Case& c : cases) {
        headless::reset();
        dir.write("OUT.LOG", "old entry\r\n");
        openAndWrite();
        keys({c.answer, keys::F8});
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(dir.read("OUT.LOG"), c.content) << c.name;
        EXPECT_EQ(messageRow(), c.message) << c.name;
        EXPECT_EQ(logStream, nullptr) << c.name;
    }
}

TEST_F(OutputLog, TheLogStaysClosedWhenItCannotBeOpened) {
    struct Case {
        const char* name;
        std::string typed;
        const char* message;
    } cases[] = {
        {"EscAtTheName", "ab\x1b", "Command canceled"},
        {"EmptyName", "\r", "Command canceled"},
        {"MissingDirectory", dir.path("nodir/X.LOG") + "\r", "Invalid directory name"},
    };
    for (const Case& c : cases) {
        headless::reset();
        keys({keys::Enter, keys::F7});
        type(c.typed);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(messageRow(), c.message) << c.name;
        EXPECT_EQ(logStream, nullptr) << c.name;
        EXPECT_TRUE(onFileList()) << c.name;
    }
}

TEST_F(OutputLog, ALogicalNameAtTheStartExpands) {
    setenv("LOGS", (dir.path() + "/").c_str(), 1);
    keys({keys::Enter, keys::F7});
    type("logs:picks.txt");
    keys({keys::Enter, keys::F8});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(std::string(logFileName), dir.dos("PICKS.TXT"));
    EXPECT_EQ(dir.read("PICKS.TXT"), oneRecord);
    EXPECT_EQ(messageRow(), "Log file closed");
}

TEST_F(OutputLog, EachWriteAppendsOneRecord) {
    openAndWrite();
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageRow(), "Record written to log file");
    EXPECT_NE(logStream, nullptr);

    // The same entry again asks nothing; then one of the next directory.
    keys({keys::F7, keys::CtrlPgDn, keys::F7, keys::F8});
    ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    EXPECT_EQ(dir.read("OUT.LOG"), oneRecord + oneRecord + boldRecord);
    EXPECT_EQ(messageRow(), "Log file closed");
    EXPECT_EQ(logStream, nullptr);
}

TEST_F(OutputLog, AfterCloseTheNameIsAskedAgainAndRecalled) {
    openAndWrite();
    keys({keys::F8, keys::F7, keys::Up});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageRow(), "Output log file name: " + logPath);

    std::filesystem::remove(logPath);
    headless::reset();
    openAndWrite();
    keys({keys::F8, keys::F7, keys::Up, keys::Enter, 'Y', keys::F8});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(dir.read("OUT.LOG"), oneRecord + oneRecord);
    EXPECT_EQ(messageRow(), "Log file closed");
}

TEST_F(OutputLog, CloseWithNoLogDoesNothing) {
    keys({keys::Enter, keys::F8});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageRow(), "");
    EXPECT_EQ(statusCode, 0);
    EXPECT_EQ(logStream, nullptr);
}

TEST_F(OutputLog, WriteOnAnEmptyListAsksNothing) {
    setIndexCount(1, 0);  // BETA now has no lines
    keys({keys::Enter, keys::CtrlPgDn, keys::F7});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(scenario::trimmed(1).substr(0, 8), "    BETA");
    EXPECT_EQ(messageRow(), "No files selected");
    EXPECT_EQ(logRecall, nullptr);
    EXPECT_EQ(logStream, nullptr);
}

TEST_F(OutputLog, AFullDiskKeepsTheLogOpenUntilCloseSucceeds) {
    ASSERT_NO_FATAL_FAILURE(keyOnAFullDisk(keys::F8));
    EXPECT_GE(faults::fired(faults::Kind::ShortWrite), 1);
    EXPECT_EQ(messageRow(), "Error closing text file");
    EXPECT_NE(logStream, nullptr);
    EXPECT_EQ(dir.read("OUT.LOG"), "");

    faults::clear();
    keys({keys::F8});
    ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    EXPECT_EQ(messageRow(), "Log file closed");
    EXPECT_EQ(logStream, nullptr);
    EXPECT_EQ(dir.read("OUT.LOG"), oneRecord);
}

TEST_F(OutputLog, F10StaysOnceWhenTheLogCannotBeWrittenOut) {
    ASSERT_NO_FATAL_FAILURE(keyOnAFullDisk(keys::F10));
    EXPECT_EQ(messageRow(), "Error closing text file");
    EXPECT_NE(logStream, nullptr);
    keys({keys::F10});
    EXPECT_EQ(resume(runFileListScreen), exited(0));
}

TEST_F(OutputLog, F10StaysAgainForALaterLogThatCannotBeWrittenOut) {
    ASSERT_NO_FATAL_FAILURE(keyOnAFullDisk(keys::F10));
    ASSERT_NE(logStream, nullptr);

    // Room again: the log closes; a new entry goes into it; the disk fills.
    faults::clear();
    keys({keys::F8, keys::Down, keys::F7, keys::Up, keys::Enter, 'Y'});
    ASSERT_EQ(resume(runFileListScreen), waitedForKey);
    ASSERT_EQ(messageRow(), "Record written to log file");
    faults::arm(faults::Kind::ShortWrite, 1, 0, true, 0);
    keys({keys::F10});
    EXPECT_EQ(resume(runFileListScreen), waitedForKey);
    EXPECT_EQ(messageRow(), "Error closing text file");
    ASSERT_NE(logStream, nullptr);

    faults::clear();
    keys({keys::F10});
    EXPECT_EQ(resume(runFileListScreen), exited(0));
    EXPECT_EQ(dir.read("OUT.LOG"), oneRecord + "ALPHA\r\n" + two + "\r\n\r\n");
}

// SIGTERM or SIGHUP ends the program like F10; a log the disk will not take
// is not dropped: its text is handed to the exit (for standard error, or
// the rescue file beside the log) and the exit status is 1.
TEST_F(OutputLog, TerminateWritesTheLogOrRescuesItsText) {
    struct Case {
        const char* name;
        bool diskFull;
        int exitCode;
        std::string inLog, rescued;
    } cases[] = {
        {"log written", false, 0, oneRecord, ""},
        {"log cannot be written", true, 1, "", oneRecord},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(logPath);
        headless::reset();
        openAndWrite();
        ASSERT_EQ(run(), waitedForKey) << c.name;
        if (c.diskFull) faults::arm(faults::Kind::ShortWrite, 1, 0, true, 0);
        headless::raiseTerminate();
        keys({keys::Down});
        EXPECT_EQ(resume(runFileListScreen), exited(c.exitCode)) << c.name;
        faults::clear();
        EXPECT_EQ(dir.read("OUT.LOG"), c.inLog) << c.name;
        EXPECT_EQ(headless::exitRescue(), c.rescued) << c.name;
        if (c.diskFull) {
            std::string expected(logFileName);
            expected.replace(expected.size() - std::string("OUT.LOG").size(), std::string::npos,
                             "PELDRA.RES");
            EXPECT_EQ(headless::exitRescuePath(), expected) << c.name;
            // The exit's screen: legend and last row blank.
            EXPECT_EQ(scenario::trimmed(24), "") << c.name;
            EXPECT_EQ(scenario::trimmed(25), "") << c.name;
        }
    }
}

}  // namespace
