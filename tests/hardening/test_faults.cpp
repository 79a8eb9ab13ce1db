// Failures injected into the file services and the heap while the whole
// program runs on the headless backend: the index write and the index build,
// the colour save, the log, and loading a directory. What must hold: every
// failure is reported, nothing that was in use is lost, no index file that a
// failure cut short is ever taken for a good one, and the next start works.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/read_path.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/program.h"
#include "frame/script_run.h"
#include "frame/scripts.h"
#include "frame/status.h"
#include "hardening/harness.h"
#include "listview/listview.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/find.h"
#include "ui/log.h"
#include "ui/screens.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;
namespace faults = platform::faults;

namespace {

using namespace harness;

// One catalogue line with its CR LF: directory, file name, size, type B,
// date and description.
std::string catalogueLine(const std::string& directory, const std::string& file,
                          const std::string& description = "An archived file") {
    return directory + ",," + file + ",,1234,B,920101," + description + "\r\n";
}

// A line of exactly `width` bytes, CR LF included (the description is padded).
std::string fixedLine(const std::string& directory, const std::string& file, size_t width) {
    std::string head = directory + ",," + file + ",,1234,B,920101,";
    return head + std::string(width - 2 - head.size(), 'x') + "\r\n";
}

// Three directories: ALPHA (3 files), BETA (2), GAMMA (1).
std::string smallCatalogue() {
    return catalogueLine("ALPHA", "ALPHA1.ZIP") + catalogueLine("ALPHA", "ALPHA2.ZIP") +
           catalogueLine("ALPHA", "ALPHA3.ZIP") + catalogueLine("BETA", "BETA1.ZIP") +
           catalogueLine("BETA", "BETA2.ZIP") + catalogueLine("GAMMA", "GAMMA1.ZIP");
}

// `directories` directories of `perDirectory` lines of `width` bytes each.
std::string uniformCatalogue(int directories, int perDirectory, size_t width) {
    std::string text;
    text.reserve(static_cast<size_t>(directories) * perDirectory * width);
    char directory[16], file[16];
    for (int d = 0; d < directories; ++d) {
        std::snprintf(directory, sizeof directory, "D%05d", d);
        for (int f = 0; f < perDirectory; ++f) {
            std::snprintf(file, sizeof file, "F%07d.ZIP", d * perDirectory + f);
            text += fixedLine(directory, file, width);
        }
    }
    return text;
}

// The display line of a file as the list and the log show it.
std::string displayLine(const char* file, const char* description = "An archived file") {
    char text[80];
    std::snprintf(text, sizeof text, "%-*s %*s  %-*s  %-*s  %-*s", 12, file, 7, "1234", 1, "B", 6,
                  "920101", 46, description);
    return text;
}

class HardeningFaults : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        log_ = root_ + "/PICKS.LOG";
        // The calls counted are the build's and the screens': no sample of
        // the catalogue's bytes for its character set goes before them.
        charsetChoice = CharsetChoice::Cp437;
    }
    void TearDown() override {
        charsetChoice = CharsetChoice::Auto;
        ProgramRun::TearDown();
    }

    // How many calls of the kind a run with these keys makes before it waits
    // for the key after them: the first call number at which an armed fault
    // does not fire. `prepare` runs before each of the runs.
    int callsMade(faults::Kind kind, const KeySeq& keys,
                  const std::function<void()>& prepare = nullptr) {
        for (int k = 1; k < 100000; ++k) {
            run(keys, [&] {
                if (prepare) prepare();
                faults::arm(kind, k);
            });
            if (faults::fired(kind) == 0) return k - 1;
        }
        ADD_FAILURE() << "the fault kept firing";
        return 0;
    }

    // A first start that builds the index (the build drains the keys typed
    // ahead, so it ends waiting at the directory list).
    void buildIndex() {
        Outcome out = run({});
        ASSERT_EQ(out, waitedForKey);
        ASSERT_TRUE(fs::exists(index_)) << "the first start wrote no index file";
    }

    // The two start-up error lines at list rows 6 and 8, column 10.
    static void expectErrorLines(const std::string& first, const std::string& second) {
        EXPECT_EQ(screenRow(8).substr(9, first.size()), first) << screenRow(8);
        EXPECT_EQ(screenRow(10).substr(9, second.size()), second) << screenRow(10);
    }

    std::string log_;
};

// ---------------------------------------------------------------------------
// The index write

// A failed or short write, a failed seek or close while the new index file
// is written: the partial file is deleted and the failure named; the next
// start rebuilds the index as if nothing had happened.
TEST_F(HardeningFaults, IndexWriteFailureDeletesThePartialFile) {
    write(data_, smallCatalogue());
    struct Case {
        const char* name;
        faults::Kind kind;
        int atCall;
        uint32_t amount;
        const char* message;
    } const cases[] = {
        {"WriteFailsAfterTheHeader", faults::Kind::Write, 2, 0, "Access denied"},
        {"WriteFailsAtTheFirstCall", faults::Kind::Write, 1, 0, "Access denied"},
        {"ShortWriteOfTheRecords", faults::Kind::ShortWrite, 2, 10, "Insufficient disk space"},
        {"ShortWriteOfTheLastHeader", faults::Kind::ShortWrite, 3, 8, "Insufficient disk space"},
        {"SeekBackToTheHeaderFails", faults::Kind::Seek, 1, 0, "Access denied"},
        {"CloseFails", faults::Kind::Close, 1, 0, "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(index_);
        Outcome out = run({}, [&] { faults::arm(c.kind, c.atCall, 5, false, c.amount); });
        EXPECT_EQ(faults::fired(c.kind), 1);
        EXPECT_EQ(out, exited(exitFailure));
        EXPECT_FALSE(fs::exists(index_)) << "the partial index file was left behind";
        expectErrorLines("Error writing index file " + upper(index_), c.message);

        out = run({});
        EXPECT_EQ(out, waitedForKey);
        EXPECT_NE(screenRow(1).find("Count: 3 "), std::string::npos) << screenRow(1);
        EXPECT_TRUE(fs::exists(index_));
    }
}

// Whichever write of the index falls short, what is left on disk never
// passes for an index, also when the partial file cannot be deleted (as
// when the process dies first): the next start rebuilds, or asks to, and
// never shows fewer directories than the catalogue has.
TEST_F(HardeningFaults, NoShortWriteOfTheIndexLeavesAValidFile) {
    // 4000 directories: the records go out in several writes.
    write(data_, uniformCatalogue(4000, 1, 48));
    buildIndex();
    const std::string goodHeader = read(index_).substr(0, 16);
    ASSERT_EQ(goodHeader.substr(0, 8), "PELDRA01");
    auto expectNothingValidLeft = [&] {
        std::string left = fs::exists(index_) ? read(index_) : std::string();
        EXPECT_FALSE(left.size() >= 16 && left.compare(0, 16, goodHeader) == 0)
            << "a short-written index file of " << left.size() << " bytes validates";
        Outcome next = run({});
        EXPECT_EQ(next, waitedForKey);
        bool asks = messageLine().find("Want to rewrite this index file (N/Y)? ") == 0;
        bool complete = screenRow(1).find("Count: 4000 ") != std::string::npos;
        EXPECT_TRUE(asks || complete) << "the next start shows: " << screenRow(1);
    };

    int writes = 0;
    int deleteCall = 1;  // the device call that is the deletion, searched for
    for (int atCall = 1;; ++atCall) {
        SCOPED_TRACE("short write at call " + std::to_string(atCall));
        auto shortWrite = [&] { faults::arm(faults::Kind::ShortWrite, atCall, 0, false, 8); };
        fs::remove(index_);
        run({}, shortWrite);
        if (faults::fired(faults::Kind::ShortWrite) == 0) break;  // past the last write
        writes = atCall;
        EXPECT_FALSE(fs::exists(index_)) << "the partial index file was not deleted";
        expectNothingValidLeft();

        // Again, with a device failure at the deletion: the first device
        // call that leaves the file behind under the short write's message.
        bool kept = false;
        for (; !kept && deleteCall < 1000; ++deleteCall) {
            fs::remove(index_);
            run({}, [&] {
                shortWrite();
                faults::arm(faults::Kind::Device, deleteCall);
            });
            kept = fs::exists(index_) && screenRow(10).find("Insufficient disk space") == 9;
        }
        --deleteCall;
        ASSERT_TRUE(kept) << "found no run that failed to delete the partial file";
        expectNothingValidLeft();
    }
    EXPECT_GE(writes, 3) << "expected the header and the records in several writes";
}

// ---------------------------------------------------------------------------
// The index build

// A device failure while the build reads the catalogue is reported as such:
// "Device not ready", never as a catalogue that ended early. The reads: the
// first one, one that begins exactly at a line start (the catalogue's lines
// are 64 bytes, so the first 1 MiB ends at a line end), and one that begins
// inside a line (63-byte lines). The heap running out is reported too, on
// the screen and in the script modes, and the exit gives the directory table
// back first. The next start must not take what is left for the index.
TEST_F(HardeningFaults, FailureWhileTheBuildReads) {
    ReadPathOnly readPath;  // read failures: the data file is read
    struct Case {
        const char* name;
        size_t lineWidth;
        faults::Kind kind;
        int atCall;
        const char* message;
    } const cases[] = {
        // An error number of 21 makes a read a device-level failure.
        {"FirstRead", 64, faults::Kind::Read, 1, "Device not ready"},
        {"ReadAtALineStart", 64, faults::Kind::Read, 2, "Device not ready"},
        {"ReadInsideALine", 63, faults::Kind::Read, 2, "Device not ready"},
        // The first allocation is the directory table, read from the
        // records that the build wrote (the read path maps nothing).
        {"HeapRunsOut", 64, faults::Kind::Allocate, 1, "Insufficient memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 2000 directories of 10 lines: about 1.3 MB, more than one read.
        write(data_, uniformCatalogue(2000, 10, c.lineWidth));
        fs::remove(index_);
        Outcome out = run({}, [&] { faults::arm(c.kind, c.atCall, 21); });
        EXPECT_EQ(faults::fired(c.kind), 1);
        EXPECT_EQ(out, exited(exitFailure));
        expectErrorLines("Error reading data file " + upper(data_), c.message);
        EXPECT_FALSE(fs::exists(index_)) << "the unfinished index file was left behind";
        if (c.kind == faults::Kind::Allocate) {
            EXPECT_EQ(directoryTable.entries, nullptr) << "the exit kept the directory table";
        }

        Outcome next = run({});
        EXPECT_EQ(next, waitedForKey);
        bool asks = messageLine().find("Want to rewrite this index file (N/Y)? ") == 0;
        bool complete = screenRow(1).find("Count: 2000 ") != std::string::npos;
        EXPECT_TRUE(asks || complete)
            << "after a failed build the next start shows, without a word: " << screenRow(1);
    }

    write(data_, uniformCatalogue(2000, 10, 64));
    fs::remove(index_);
    release();
    faults::clear();
    faults::arm(faults::Kind::Allocate, 2);
    ScriptRun list = runScriptAsMain({"--list"}, {data, index});
    screenless = false;
    EXPECT_EQ(faults::fired(faults::Kind::Allocate), 1);
    EXPECT_EQ(list.status, exitFailure);
    EXPECT_NE(list.err.find("Insufficient memory"), std::string::npos) << list.err;
    EXPECT_EQ(directoryTable.entries, nullptr) << "the script's exit kept the directory table";
    resetScriptOptions();
}

// Where the index file cannot be mapped, the table is read back from the
// records the build wrote (the run's last read): a failure there is an
// index read error, and no index is left.
TEST_F(HardeningFaults, FailedReadOfTheBuiltTable) {
    ReadPathOnly readPath;
    write(data_, smallCatalogue());
    auto noIndex = [&] { fs::remove(index_); };
    int reads = callsMade(faults::Kind::Read, {}, noIndex);
    ASSERT_GE(reads, 2);
    noIndex();
    Outcome out = run({}, [&] { faults::arm(faults::Kind::Read, reads, 5); });
    EXPECT_EQ(faults::fired(faults::Kind::Read), 1);
    EXPECT_EQ(out, exited(exitFailure));
    expectErrorLines("Error reading index file " + upper(index_), "Access denied");
    EXPECT_FALSE(fs::exists(index_)) << "the unfinished index file was left behind";
}

// The data file cut short by another program while it is mapped and read:
// under the build, under a Find on the screen and under the script modes.
// The pages past the cut read as zeros instead of ending the process, and
// the change is reported as such. The cut comes at the Nth look the stream
// takes at its mapping (every block handed out).
TEST_F(HardeningFaults, DataFileCutShortWhileMapped) {
    MappedPathOnly mapped;
    const std::string changed = "Data file has changed: restart to rebuild the index";
    // 2000 directories of 10 lines: about 1.3 MB.
    const std::string catalogue = uniformCatalogue(2000, 10, 64);
    struct BuildCase {
        const char* name;
        int atCall;
        uint32_t cutTo;
    } const builds[] = {
        {"BeforeTheFirstLine", 1, 4096},
        {"HalfWay", 25, 600000},
        {"ToNothing", 10, 0},
    };
    for (const BuildCase& c : builds) {
        SCOPED_TRACE(c.name);
        write(data_, catalogue);
        fs::remove(index_);
        Outcome out =
            run({}, [&] { faults::arm(faults::Kind::CutMapped, c.atCall, 0, false, c.cutTo); });
        EXPECT_EQ(faults::fired(faults::Kind::CutMapped), 1);
        EXPECT_EQ(fs::file_size(data_), c.cutTo);
        EXPECT_EQ(out, exited(exitFailure));
        expectErrorLines("Error reading data file " + upper(data_), changed);
        EXPECT_FALSE(fs::exists(index_)) << "the unfinished index file was left behind";
    }

    // Find, with the index in place: the search stops with the message and
    // the directory list stays.
    for (int atCall : {1, 3, 9}) {
        SCOPED_TRACE(atCall);
        write(data_, catalogue);
        fs::remove(index_);
        buildIndex();
        Outcome out = run(KeySeq{keys::F5} + typed("qzxwv") + KeySeq{keys::Enter},
                          [&] { faults::arm(faults::Kind::CutMapped, atCall, 0, false, 8192); });
        EXPECT_EQ(faults::fired(faults::Kind::CutMapped), 1);
        EXPECT_EQ(out, waitedForKey);
        EXPECT_EQ(messageLine().find(changed), 0u) << messageLine();
        EXPECT_EQ(screenRow(2).find(" Directory name"), 0u) << screenRow(2);
    }

    // The script modes: the text on standard error and the status of an
    // error (--find 2, --list 1), no output after it, no index left.
    write(data_, catalogue);
    fs::remove(index_);
    buildIndex();
    release();
    faults::arm(faults::Kind::CutMapped, 3, 0, false, 8192);
    ScriptRun find = runScriptAsMain({"--find", "qzxwv"}, {data, index});
    screenless = false;
    EXPECT_EQ(faults::fired(faults::Kind::CutMapped), 1);
    EXPECT_EQ(find.status, 2);
    EXPECT_NE(find.err.find(changed), std::string::npos) << find.err;
    EXPECT_EQ(find.out, "");

    write(data_, catalogue);
    fs::remove(index_);
    release();
    faults::clear();
    faults::arm(faults::Kind::CutMapped, 25, 0, false, 600000);
    ScriptRun list = runScriptAsMain({"--list"}, {data, index});
    screenless = false;
    EXPECT_EQ(faults::fired(faults::Kind::CutMapped), 1);
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.err.find(changed), std::string::npos) << list.err;
    EXPECT_FALSE(fs::exists(index_)) << "the unfinished index file was left behind";
    resetScriptOptions();
}

// SIGTERM while the index is being built: the incomplete index file goes.
TEST_F(HardeningFaults, TerminationDuringTheBuildDeletesTheIndexFile) {
    write(data_, uniformCatalogue(2000, 10, 64));  // 20000 lines: 200 progress points
    Outcome out = run({}, [] { headless::raiseTerminate(); });
    EXPECT_EQ(out, exited(0));
    EXPECT_FALSE(fs::exists(index_)) << "the incomplete index file was left behind";

    out = run({});
    EXPECT_EQ(out, waitedForKey);
    EXPECT_NE(screenRow(1).find("Count: 2000 "), std::string::npos) << screenRow(1);
}

// ---------------------------------------------------------------------------
// The colour save

// F9, a changed colour, F2: when the save fails the message comes at the
// next key wait and the changed colours stay in use.
TEST_F(HardeningFaults, FailedColorSaveKeepsTheColors) {
    write(data_, smallCatalogue());
    buildIndex();
    const int startupOpens = callsMade(faults::Kind::Open, {});
    const int startupWrites = callsMade(faults::Kind::ShortWrite, {});
    struct Case {
        const char* name;
        faults::Kind kind;
        int atCall;
        bool repeat;
        int firings;
        const char* message;
    } const cases[] = {
        // clang-format off
        // The open fails, and so does the create that follows it.
        {"OpenAndCreateFail", faults::Kind::Open, startupOpens + 1, true, 2, "Access denied"},
        {"ShortWrite", faults::Kind::ShortWrite, startupWrites + 1, false, 1, "Insufficient disk space"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(config_);
        // Element 0 (the top status line): foreground 7 -> 8.
        Outcome out = run({keys::F9, keys::Right, keys::F2},
                          [&] { faults::arm(c.kind, c.atCall, 5, c.repeat, 10); });
        EXPECT_EQ(out, waitedForKey);
        EXPECT_EQ(faults::fired(c.kind), c.firings);
        EXPECT_EQ(messageLine().find(c.message), 0u) << messageLine();
        EXPECT_EQ(colorConfig.colors[TopStatusLine][0], 8);
        EXPECT_EQ(headless::attributeAt(1, 1), 0x08) << "the status line lost its new colour";
        EXPECT_EQ(screenRow(2).find(" Directory name"), 0u) << screenRow(2);
    }
}

// ---------------------------------------------------------------------------
// The log

// F7 whose open fails: the message, no log; the next F7 asks for the name.
TEST_F(HardeningFaults, LogOpenFailureLeavesTheLogClosed) {
    write(data_, smallCatalogue());
    buildIndex();
    const int opens = callsMade(faults::Kind::Open, {keys::Enter});
    Outcome out = run(KeySeq{keys::Enter, keys::F7} + typed(upper(log_)) + KeySeq{keys::Enter},
                      [&] { faults::arm(faults::Kind::Open, opens + 1); });
    EXPECT_EQ(out, waitedForKey);
    EXPECT_EQ(faults::fired(faults::Kind::Open), 1);
    EXPECT_EQ(messageLine().find("Access denied"), 0u) << messageLine();
    EXPECT_EQ(logStream, nullptr);
    EXPECT_FALSE(fs::exists(log_));

    resume(runFileListScreen, {keys::F7});
    EXPECT_EQ(messageLine().find("Output log file name: "), 0u) << messageLine();
}

// F8 while the log cannot be written out: the error, and the log stays open
// with its records; F8 once the disk works again writes every record. A
// close of the handle that fails after the records went out closes the log.
TEST_F(HardeningFaults, LogCloseFailureKeepsTheRecords) {
    write(data_, smallCatalogue());
    buildIndex();
    const std::string records = "ALPHA\r\n" + displayLine("ALPHA1.ZIP") + "\r\n\r\n" + "ALPHA\r\n" +
                                displayLine("ALPHA2.ZIP") + "\r\n\r\n";
    const KeySeq twoRecords = KeySeq{keys::Enter, keys::F7} + typed(upper(log_)) +
                              KeySeq{keys::Enter, keys::Down, keys::F7};
    struct Case {
        const char* name;
        faults::Kind kind;
        const char* message;
    } const cases[] = {
        {"WriteFails", faults::Kind::Write, "Access denied"},
        {"DiskFull", faults::Kind::ShortWrite, "Error closing text file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = run(twoRecords + KeySeq{keys::F8, keys::F8}, [&] {
            fs::remove(log_);
            faults::arm(c.kind, 1, 5, true, 0);
        });
        EXPECT_EQ(out, waitedForKey);
        EXPECT_EQ(faults::fired(c.kind), 2) << "each F8 tries to write the log out";
        EXPECT_EQ(messageLine().find(c.message), 0u) << messageLine();
        EXPECT_NE(logStream, nullptr) << "the failed close dropped the log";

        faults::clear();
        resume(runFileListScreen, {keys::F8});
        EXPECT_EQ(messageLine().find("Log file closed"), 0u) << messageLine();
        EXPECT_EQ(logStream, nullptr);
        EXPECT_EQ(read(log_), records);
    }

    SCOPED_TRACE("HandleCloseFails");
    // Each run starts without the log file (the run before leaves one).
    auto noLog = [&] { fs::remove(log_); };
    const int closes = callsMade(faults::Kind::Close, twoRecords, noLog);
    Outcome out = run(twoRecords + KeySeq{keys::F8}, [&] {
        noLog();
        faults::arm(faults::Kind::Close, closes + 1);
    });
    EXPECT_EQ(out, waitedForKey);
    EXPECT_EQ(faults::fired(faults::Kind::Close), 1);
    EXPECT_EQ(messageLine().find("Error closing text file"), 0u) << messageLine();
    EXPECT_EQ(logStream, nullptr) << "the log kept a stream that the close released";
    EXPECT_EQ(read(log_), records);
}

// F10 while the log cannot be written out stays and says why; so it does
// again after the log was closed, reopened and fails once more.
TEST_F(HardeningFaults, ExitWarnsOfEveryUnwritableLog) {
    write(data_, smallCatalogue());
    buildIndex();
    const KeySeq enterAndWrite =
        KeySeq{keys::Enter, keys::F7} + typed(upper(log_)) + KeySeq{keys::Enter};
    Outcome out = run(enterAndWrite + KeySeq{keys::F10},
                      [] { faults::arm(faults::Kind::Write, 1, 5, true); });
    ASSERT_EQ(out, waitedForKey)
        << "F10 ended the program although the log could not be written (or an F10 earlier "
           "in this process used the warning up)";
    EXPECT_EQ(messageLine().find("Access denied"), 0u) << messageLine();

    faults::clear();
    resume(runFileListScreen, {keys::F8});
    ASSERT_EQ(logStream, nullptr);
    // The same log again, appended to.
    resume(runFileListScreen, KeySeq{keys::F7} + typed(upper(log_)) + KeySeq{keys::Enter, 'Y'});
    ASSERT_NE(logStream, nullptr);
    faults::arm(faults::Kind::Write, 1, 5, true);
    out = resume(runFileListScreen, {keys::F10});
    EXPECT_EQ(out, waitedForKey)
        << "F10 dropped the second unwritable log without a warning: the warning is given "
           "once per process, not once per failing log";
    EXPECT_EQ(messageLine().find("Access denied"), 0u) << messageLine();
    faults::clear();
}

// SIGTERM with an open log: the program ends and the record is on disk.
TEST_F(HardeningFaults, TerminationWritesTheOpenLog) {
    write(data_, smallCatalogue());
    buildIndex();
    Outcome out =
        run(KeySeq{keys::Enter, keys::Down, keys::F7} + typed(upper(log_)) + KeySeq{keys::Enter});
    ASSERT_EQ(out, waitedForKey);
    ASSERT_NE(logStream, nullptr);
    headless::raiseTerminate();
    out = resume(runFileListScreen, {});
    EXPECT_EQ(out, exited(0));
    EXPECT_EQ(read(log_), "ALPHA\r\n" + displayLine("ALPHA2.ZIP") + "\r\n\r\n");
}

// ---------------------------------------------------------------------------
// Loading a directory

// ENTER whose load fails on the device: the directory list stays with its
// highlight, and the message comes.
TEST_F(HardeningFaults, DeviceFailureOnEnterKeepsTheDirectoryList) {
    ReadPathOnly readPath;  // read failures: the data file is read
    write(data_, smallCatalogue());
    buildIndex();
    const int calls = callsMade(faults::Kind::Device, {keys::Down});
    const int reads = callsMade(faults::Kind::Read, {keys::Down});
    struct Case {
        const char* name;
        faults::Kind kind;
        int atCall;
    } const cases[] = {
        {"PositioningFails", faults::Kind::Device, calls + 1},
        {"ReadingFails", faults::Kind::Read, reads + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome out = run({keys::Down, keys::Enter}, [&] { faults::arm(c.kind, c.atCall, 21); });
        EXPECT_EQ(out, waitedForKey);
        EXPECT_EQ(faults::fired(c.kind), 1);
        EXPECT_EQ(messageLine().find("Device not ready"), 0u) << messageLine();
        EXPECT_EQ(screenRow(2).find(" Directory name"), 0u) << screenRow(2);
        EXPECT_NE(screenRow(1).find("Count: 3      Current: 2 "), std::string::npos)
            << screenRow(1);
        EXPECT_EQ(highlightedText().find("BETA "), 0u) << highlightedText();
        EXPECT_EQ(fileHead, nullptr);
    }
}

// Ctrl-PgDn whose load fails on the device: the shown list, its highlight
// and the directory stay. The next directory reaches past what the first
// load buffered, so its load must read the file.
TEST_F(HardeningFaults, DeviceFailureOnCtrlPgDnKeepsTheFileList) {
    std::string catalogue = fixedLine("ALPHA", "ALPHA1.ZIP", 64) +
                            fixedLine("ALPHA", "ALPHA2.ZIP", 64) +
                            fixedLine("ALPHA", "ALPHA3.ZIP", 64);
    for (int i = 0; i < 20000; ++i) catalogue += fixedLine("FILLER", "F" + std::to_string(i), 64);
    write(data_, catalogue);
    buildIndex();
    const KeySeq toSecondFile = {keys::Enter, keys::Down};
    const int calls = callsMade(faults::Kind::Device, toSecondFile);
    Outcome out = run(toSecondFile + KeySeq{keys::CtrlPgDn},
                      [&] { faults::arm(faults::Kind::Device, calls + 1); });
    EXPECT_EQ(out, waitedForKey);
    EXPECT_EQ(faults::fired(faults::Kind::Device), 1);
    EXPECT_EQ(messageLine().find("Device not ready"), 0u) << messageLine();
    EXPECT_EQ(screenRow(1).find("    ALPHA "), 0u) << screenRow(1);
    EXPECT_NE(screenRow(1).find("Count: 3      Current: 2 "), std::string::npos) << screenRow(1);
    EXPECT_EQ(highlightedText().find("ALPHA2.ZIP "), 0u) << highlightedText();
    ASSERT_NE(directoryView.current, nullptr);
    EXPECT_STREQ(asDir(directoryView.current)->record.name, "ALPHA");
}

// The heap runs out at each node of a directory being loaded: "Insufficient
// memory", the directory list as it was, and the nodes already made are
// released (LeakSanitizer checks that at the end of the run).
TEST_F(HardeningFaults, AllocationFailureOnEnterChangesNothing) {
    write(data_, smallCatalogue());
    buildIndex();
    const int startup = callsMade(faults::Kind::Allocate, {keys::Down});
    for (int node = 1; node <= 2; ++node) {  // BETA has two files
        SCOPED_TRACE("allocation " + std::to_string(node) + " of the load");
        Outcome out = run({keys::Down, keys::Enter},
                          [&] { faults::arm(faults::Kind::Allocate, startup + node); });
        EXPECT_EQ(out, waitedForKey);
        EXPECT_EQ(faults::fired(faults::Kind::Allocate), 1);
        EXPECT_EQ(messageLine().find("Insufficient memory"), 0u) << messageLine();
        EXPECT_EQ(screenRow(2).find(" Directory name"), 0u) << screenRow(2);
        EXPECT_NE(screenRow(1).find("Count: 3      Current: 2 "), std::string::npos)
            << screenRow(1);
        EXPECT_EQ(fileHead, nullptr);
    }
}

}  // namespace
