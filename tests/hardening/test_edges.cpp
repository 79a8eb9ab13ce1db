// The program at the edges of its resources, run whole on the headless
// backend: a data file past the narrow index's 32-bit offsets, directory
// runs longer than an index record can count, a catalogue of 200000
// directories, and index records that point nowhere or lack terminators.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/program.h"
#include "frame/script_run.h"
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

// A catalogue line of exactly `width` bytes, CR LF included.
std::string fixedLine(const std::string& directory, const std::string& file, size_t width) {
    std::string head = directory + ",," + file + ",,1234,B,920101,";
    return head + std::string(width - 2 - head.size(), 'x') + "\r\n";
}

// `lines` lines of one directory, files F0000000.ZIP on, `width` bytes each.
std::string directoryRun(const std::string& directory, int lines, size_t width) {
    std::string text;
    text.reserve(static_cast<size_t>(lines) * width);
    char file[16];
    for (int i = 0; i < lines; ++i) {
        std::snprintf(file, sizeof file, "F%07d.ZIP", i);
        text += fixedLine(directory, file, width);
    }
    return text;
}

std::string countAndCurrent(long count, long current) {
    char text[64];
    std::snprintf(text, sizeof text, "Count: %-5ld  Current: %-5ld", count, current);
    return text;
}

class HardeningEdges : public ProgramRun {};

// ---------------------------------------------------------------------------

// A data file of 4 GiB or more is read through the wide index: in a sparse
// file, directories whose lines lie past 4 GiB (a wide index made for it,
// the zeros before never read) open on their files, Find and --find reach
// the last line, and a narrow index for it is invalid.
TEST_F(HardeningEdges, DataFileOf4GiBOrMore) {
    const uint64_t far = (uint64_t{1} << 32) + 1000;
    const std::string one = fixedLine("FAR1", "ONE.ZIP", 50),
                      two = fixedLine("FAR1", "TWO.ZIP", 50),
                      last = "FAR2,,LAST.ZIP,,1234,B,930101,the needle at the end\r\n";
    {
        std::ofstream out(data_, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(far));
        out << one << two << last;
    }
    const uint64_t size = far + one.size() + two.size() + last.size();
    std::error_code error;
    if (fs::file_size(data_, error) != size) GTEST_SKIP() << "no sparse files here";
    int16_t handle = -1;
    uint16_t time = 0, date = 0;
    uint64_t stamped = 0;
    ASSERT_EQ(openFile(&handle, data.c_str(), 0), 0);
    ASSERT_EQ(fileStamp(handle, &time, &date, &stamped), 0);
    closeFile(handle);
    ASSERT_EQ(stamped, size);
    auto wideRecord = [](const std::string& name, uint64_t offset, int16_t count) {
        WideIndexRecord r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.name, name.data(), name.size());
        std::memcpy(r.newest, "930101", 6);
        r.offset = offset;
        r.count = count;
        return std::string(reinterpret_cast<const char*>(&r), sizeof r);
    };
    WideIndexHeader header = {{'P', 'E', 'L', 'D', 'R', 'A', '0', '2'}, time, date, size};
    const std::string wide = std::string(reinterpret_cast<const char*>(&header), sizeof header) +
                             wideRecord("FAR1", far, 2) +
                             wideRecord("FAR2", far + one.size() + two.size(), 1);
    write(index_, wide);

    // The last directory's files.
    Outcome out = run({keys::End, keys::Enter});
    ASSERT_EQ(out, waitedForKey);
    EXPECT_EQ(screenRow(1).find("    FAR2 "), 0u) << screenRow(1);
    EXPECT_EQ(highlightedText().find("LAST.ZIP "), 0u) << highlightedText();
    out = run({keys::Enter});
    ASSERT_EQ(out, waitedForKey);
    EXPECT_NE(screenRow(1).find(countAndCurrent(2, 1)), std::string::npos) << screenRow(1);
    EXPECT_EQ(highlightedText().find("ONE.ZIP "), 0u) << highlightedText();
    // Find, from the first directory: the last line.
    out = run(KeySeq{keys::F5} + typed("NEEDLE") + KeySeq{keys::Enter});
    ASSERT_EQ(out, waitedForKey);
    EXPECT_EQ(screenRow(1).find("    FAR2 "), 0u) << screenRow(1);
    EXPECT_EQ(highlightedText().find("LAST.ZIP "), 0u) << highlightedText();
    release();
    ScriptRun found = runScriptAsMain({"--charset=cp437", "--find", "needle"}, {data, index});
    release();
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out.rfind("FAR2\nLAST.ZIP ", 0), 0u) << found.out;
    ScriptRun files = runScriptAsMain({"--charset=cp437", "--files", "far1"}, {data, index});
    release();
    EXPECT_EQ(files.status, 0) << files.err;
    EXPECT_EQ(files.out.rfind("FAR1\nONE.ZIP ", 0), 0u) << files.out;
    EXPECT_NE(files.out.find("\nTWO.ZIP "), std::string::npos) << files.out;
    EXPECT_EQ(read(index_), wide) << "read, not rebuilt";

    // A narrow index with the size's low half is the wrong kind.
    IndexHeader narrow = {
        {'P', 'E', 'L', 'D', 'R', 'A', '0', '1'}, time, date, static_cast<uint32_t>(size)};
    write(index_, std::string(reinterpret_cast<const char*>(&narrow), sizeof narrow) +
                      std::string(38, 'x'));
    out = run({});
    ASSERT_EQ(out, waitedForKey);
    EXPECT_EQ(screenRow(10).substr(9, 18), "Invalid index file") << screenRow(10);
    fs::remove(data_);
}

// Runs of 32767 lines (one record) and of 100000 lines (records of 32767,
// 32767, 32767 and 1699 of the same name, each starting where the one
// before ended); each record opens on its own lines, End reaches its last.
TEST_F(HardeningEdges, LongDirectoryRunsSplitIntoRecords) {
    constexpr size_t width = 40;
    write(data_, directoryRun("ONE", 32767, width) + directoryRun("BIG", 100000, width));
    ASSERT_EQ(run({}), waitedForKey);
    EXPECT_NE(screenRow(1).find(countAndCurrent(5, 1)), std::string::npos) << screenRow(1);

    struct Record {
        const char* name;
        uint32_t firstLine;
        int16_t count;
    } const expected[] = {
        {"ONE", 0, 32767},     {"BIG", 32767, 32767}, {"BIG", 65534, 32767},
        {"BIG", 98301, 32767}, {"BIG", 131068, 1699},
    };
    std::string index = read(index_);
    ASSERT_EQ(index.size(), 16 + 5 * sizeof(IndexRecord));
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        IndexRecord record;
        std::memcpy(&record, index.data() + 16 + i * sizeof(IndexRecord), sizeof record);
        EXPECT_STREQ(record.name, expected[i].name);
        EXPECT_EQ(record.offset, expected[i].firstLine * width);
        EXPECT_EQ(record.count, expected[i].count);
        char row[48];
        std::snprintf(row, sizeof row, " %-24s  920101   %5d", expected[i].name, expected[i].count);
        EXPECT_EQ(screenRow(3 + i).substr(0, std::strlen(row)), row);
    }

    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The first and last file of the record, numbered within the run.
        uint32_t first = expected[i].firstLine - (i == 0 ? 0 : 32767);
        uint32_t last = first + static_cast<uint32_t>(expected[i].count) - 1;
        char firstName[16], lastName[16];
        std::snprintf(firstName, sizeof firstName, "F%07u.ZIP", first);
        std::snprintf(lastName, sizeof lastName, "F%07u.ZIP", last);

        Outcome out = run(repeated(keys::Down, i) + KeySeq{keys::Enter});
        ASSERT_EQ(out, waitedForKey);
        EXPECT_NE(screenRow(1).find(countAndCurrent(expected[i].count, 1)), std::string::npos)
            << screenRow(1);
        EXPECT_EQ(highlightedText().find(firstName), 0u) << highlightedText();
        resume(runFileListScreen, {keys::End});
        EXPECT_NE(screenRow(1).find(countAndCurrent(expected[i].count, expected[i].count)),
                  std::string::npos)
            << screenRow(1);
        EXPECT_EQ(highlightedText().find(lastName), 0u) << highlightedText();
    }
}

// 200000 directories of one line each: built, counted, End and Home reach
// both ends, and the second start reads the index instead of building it.
TEST_F(HardeningEdges, TwoHundredThousandDirectories) {
    std::string catalogue;
    catalogue.reserve(200000 * 32);
    char line[64];
    for (int d = 0; d < 200000; ++d) {
        std::snprintf(line, sizeof line, "D%06d,,F.ZIP,,1,B,920101,x\r\n", d);
        catalogue += line;
    }
    write(data_, catalogue);

    // The build drains the keys typed ahead: End comes once the list is up.
    ASSERT_EQ(run({}), waitedForKey);
    EXPECT_NE(screenRow(1).find(countAndCurrent(200000, 1)), std::string::npos) << screenRow(1);
    resume(runDirectoryListScreen, {keys::End});
    EXPECT_NE(screenRow(1).find(countAndCurrent(200000, 200000)), std::string::npos)
        << screenRow(1);
    EXPECT_EQ(highlightedText().find("D199999 "), 0u) << highlightedText();
    ASSERT_EQ(fs::file_size(index_), 16 + 200000 * sizeof(IndexRecord));

    // A second start that tried to write anything would trip the fault.
    Outcome out =
        run({keys::End, keys::Home}, [] { faults::arm(faults::Kind::Write, 1, 5, true); });
    EXPECT_EQ(out, waitedForKey);
    EXPECT_EQ(faults::fired(faults::Kind::Write), 0) << "the second start rebuilt the index";
    EXPECT_NE(screenRow(1).find(countAndCurrent(200000, 1)), std::string::npos) << screenRow(1);
    EXPECT_EQ(highlightedText().find("D000000 "), 0u) << highlightedText();
}

// Index records from outside: offsets past the end of the data file,
// negative counts, texts without their terminating zeros. Opening them
// shows the lines that exist or "No files selected"; nothing else happens.
TEST_F(HardeningEdges, IndexRecordsThatPointNowhere) {
    // ALPHA: 3 lines at 0; BETA: 2 lines at 150.
    const std::string catalogue =
        fixedLine("ALPHA", "ALPHA1.ZIP", 50) + fixedLine("ALPHA", "ALPHA2.ZIP", 50) +
        fixedLine("ALPHA", "ALPHA3.ZIP", 50) + fixedLine("BETA", "BETA1.ZIP", 50) +
        fixedLine("BETA", "BETA2.ZIP", 50);
    write(data_, catalogue);
    ASSERT_EQ(run({}), waitedForKey);
    const std::string header = read(index_).substr(0, 16);

    auto record = [](const std::string& name, uint32_t offset, int16_t count) {
        IndexRecord r;
        std::memset(&r, 0, sizeof r);
        std::memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
        std::memcpy(r.newest, "920101", 6);
        r.offset = offset;
        r.count = count;
        return r;
    };
    IndexRecord unterminated = record(std::string(25, 'N'), 0, 2);
    std::memset(unterminated.newest, '9', sizeof unterminated.newest);
    struct Case {
        const char* name;
        IndexRecord record;
        long files;  // 0: "No files selected"
        const char* firstFile;
        std::string title;
    } const cases[] = {
        {"OffsetPastTheEnd", record("PASTEND", 250 + 1000, 5), 0, "", ""},
        {"OffsetAtTheEnd", record("ATEND", 250, 5), 0, "", ""},
        {"LargestOffset", record("FAR", 0xFFFFFFFF, 3), 0, "", ""},
        {"NegativeCount", record("NEGATIVE", 0, -5), 0, "", ""},
        {"SmallestCount", record("SMALLEST", 0, -32768), 0, "", ""},
        {"CountPastTheEnd", record("BETA", 150, 32767), 2, "BETA1.ZIP", "BETA"},
        // Lines of another directory are not this one's: none is shown.
        {"LinesOfAnotherDirectory", record("LONG", 150, 32767), 0, "", ""},
        {"NoTerminators", unterminated, 0, "", ""},
        // From the middle of ALPHA3's line: the two directory fields are empty.
        {"OffsetInsideALine", record("INSIDE", 105, 1), 0, "", ""},
        {"Sound", record("ALPHA", 0, 3), 3, "ALPHA1.ZIP", "ALPHA"},
    };
    std::string index = header;
    for (const Case& c : cases)
        index.append(reinterpret_cast<const char*>(&c.record), sizeof c.record);
    index.append(20, 'Z');  // a piece shorter than a record is ignored
    write(index_, index);
    const long records = static_cast<long>(std::size(cases));

    for (long i = 0; i < records; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Outcome out = run(repeated(keys::Down, static_cast<int>(i)) + KeySeq{keys::Enter});
        ASSERT_EQ(out, waitedForKey);
        if (c.files == 0) {
            EXPECT_EQ(messageLine().find("No files selected"), 0u) << messageLine();
            EXPECT_EQ(screenRow(2).find(" Directory name"), 0u) << screenRow(2);
            EXPECT_NE(screenRow(1).find(countAndCurrent(records, i + 1)), std::string::npos)
                << screenRow(1);
        } else {
            EXPECT_EQ(screenRow(1).find("    " + c.title + " "), 0u) << screenRow(1);
            EXPECT_NE(screenRow(1).find(countAndCurrent(c.files, 1)), std::string::npos)
                << screenRow(1);
            EXPECT_EQ(highlightedText().find(c.firstFile), 0u) << highlightedText();
        }
    }

    // A search over all of them finds the first line that holds the text.
    Outcome out = run(KeySeq{keys::F5} + typed("alpha2") + KeySeq{keys::Enter});
    ASSERT_EQ(out, waitedForKey);
    EXPECT_EQ(screenRow(1).find("    ALPHA "), 0u) << screenRow(1);
    EXPECT_EQ(highlightedText().find("ALPHA2.ZIP "), 0u) << highlightedText();
}

}  // namespace
