// The handle-level file services: their status rule and translations, the
// directory search, and device-level failures reported as 21.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "files/file_test.h"
#include "files/fileservices.h"
#include "frame/program.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace faults = platform::faults;

namespace {

// Tables of cases drive the file services against real files in the scratch directory that the
// base class makes anew for each test. Where a failure is wanted, the fixture is opened or created
// first, the fault is armed just before the call under test and cleared straight after it, so that
// the closing and the checks run without it. Handles and counts start at values no case expects,
// which shows whether a call really wrote its output.
class FileServices : public FileTest {
protected:
    // A handle on a fixture, for the calls that need one.
    int16_t openFixture(const std::string& name, uint8_t accessMode) {
        int16_t handle = -1;
        // EXPECT rather than ASSERT, because ASSERT's bare return does not compile in a function
        // that returns a value. After a failed open the test goes on, with the failure on record.
        EXPECT_EQ(openFile(&handle, dir.path(name).c_str(), accessMode), 0) << name;
        return handle;
    }
};

TEST_F(FileServices, OpenAndCreateFailures) {
    std::filesystem::create_directory(dir.path("sub"));
    // A missing directory gives 3 on opening but 522 on creating, while a directory in the file's
    // place gives 5 for both.
    struct Case {
        const char* name;
        bool create;
        std::string path;
        int16_t status;
    } cases[] = {
        {"OpenMissingFile", false, dir.path("missing.txt"), 2},
        {"OpenInMissingDirectory", false, dir.path("nodir/x.txt"), 3},
        {"OpenDirectory", false, dir.path("sub"), 5},
        {"CreateInMissingDirectory", true, dir.path("nodir/x.txt"), 522},
        {"CreateOverDirectory", true, dir.path("sub"), 5},
    };
    for (const Case& c : cases) {
        // 99 can't pass for the expected -1, so a failing call has to store -1 itself.
        int16_t handle = 99;
        int16_t status = c.create ? createFile(&handle, c.path.c_str(), 0)
                                  : openFile(&handle, c.path.c_str(), 0);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(handle, -1) << c.name;
    }
}

TEST_F(FileServices, ReadsShortWithAndWithoutACountPlace) {
    dir.write("ten.bin", "0123456789");
    // What a short read returns depends on the count place. Of the 10 bytes, asking for 16 from
    // position 0 gives 681 without a place, and 680 from position 10, where nothing is left. With
    // a place both give status 0 and the count, 10 or 0, tells the caller. A failed read gives its
    // error either way.
    struct Case {
        const char* name;
        uint32_t position;
        uint16_t count;
        bool countPlace;
        bool failRead;
        int16_t status;
        uint16_t countRead;
    } cases[] = {
        {"WholeFile", 0, 10, false, false, 0, 0},
        {"ShortWithoutCount", 0, 16, false, false, 681, 0},
        {"AtEndWithoutCount", 10, 16, false, false, 680, 0},
        {"ShortWithCount", 0, 16, true, false, 0, 10},
        {"AtEndWithCount", 10, 16, true, false, 0, 0},
        {"FailureWithCount", 0, 16, true, true, 5, 0},
        {"FailureWithoutCount", 0, 16, false, true, 5, 0},
    };
    for (const Case& c : cases) {
        int16_t handle = openFixture("ten.bin", 0);
        ASSERT_EQ(seekFile(handle, c.position), 0) << c.name;
        // Armed after the open and the seek, so that the fault meets the read.
        if (c.failRead) faults::arm(faults::Kind::Read, 1, 5);
        char buffer[16];
        uint16_t countRead = 77;
        int16_t status = readFile(handle, buffer, c.count, c.countPlace ? &countRead : nullptr);
        faults::clear();
        EXPECT_EQ(status, c.status) << c.name;
        if (c.countPlace) {
            EXPECT_EQ(countRead, c.countRead) << c.name;
        }
        // Both successful reads from position 0 bring exactly 10 bytes; the rest of the buffer may
        // be uninitialised and is not compared.
        if (status == 0 && c.position == 0) {
            EXPECT_EQ(std::memcmp(buffer, "0123456789", 10), 0) << c.name;
        }
        EXPECT_EQ(closeFile(handle), 0) << c.name;
    }
}

TEST_F(FileServices, WritesShortWithAndWithoutACountPlace) {
    // The reverse of reading: a short write is reported, as 523, only when there is a count place,
    // and without one it returns 0 although just 4 of the 10 bytes reached the disk.
    struct Case {
        const char* name;
        faults::Kind kind;
        bool countPlace;
        int16_t status;
        uint16_t countWritten;
        size_t onDisk;
    } cases[] = {
        {"ShortWithCount", faults::Kind::ShortWrite, true, 523, 4, 4},
        {"ShortWithoutCount", faults::Kind::ShortWrite, false, 0, 0, 4},
        {"FailureWithCount", faults::Kind::Write, true, 5, 0, 0},
        {"FailureWithoutCount", faults::Kind::Write, false, 5, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t handle = -1;
        // Every case creates the same name again, so creating must empty an existing file: the
        // failure cases expect 0 bytes where the short writes left 4.
        ASSERT_EQ(createFile(&handle, dir.path("out.bin").c_str(), 0), 0) << c.name;
        faults::arm(c.kind, 1, 5, false, 4);
        uint16_t countWritten = 77;
        int16_t status =
            writeFile(handle, "0123456789", 10, c.countPlace ? &countWritten : nullptr);
        faults::clear();
        EXPECT_EQ(status, c.status) << c.name;
        if (c.countPlace) {
            EXPECT_EQ(countWritten, c.countWritten) << c.name;
        }
        EXPECT_EQ(closeFile(handle), 0) << c.name;
        EXPECT_EQ(dir.read("out.bin"), std::string("0123456789", c.onDisk)) << c.name;
    }
    // With no fault armed, a full write gives status 0 and the whole count.
    int16_t handle = -1;
    ASSERT_EQ(createFile(&handle, dir.path("out.bin").c_str(), 0), 0);
    uint16_t countWritten = 0;
    EXPECT_EQ(writeFile(handle, "0123456789", 10, &countWritten), 0);
    EXPECT_EQ(countWritten, 10);
    EXPECT_EQ(closeFile(handle), 0);
}

TEST_F(FileServices, FindFileSkipsOnlyTheDotEntries) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.path("empty"));
    fs::create_directories(dir.path("dotted"));
    dir.write("dotted/.profile", "x");
    dir.write("ten.bin", "0123456789");

    // The layer itself reports "." first, so the empty directory does test
    // the skipping.
    FindRecord raw{};
    ASSERT_EQ(platform::findFirst((dir.path("empty") + "/*.*").c_str(), 0x17, &raw), 0);
    ASSERT_STREQ(raw.name, ".");

    // 18 means that the directory exists but nothing in it matches, 3 that the directory itself is
    // missing. ".profile" must be found, so the skipping can't go by a leading dot alone. The
    // upper-cased path still yields the name in the file's own lower case.
    struct Case {
        const char* name;
        std::string pattern;
        int16_t status;
        const char* found;
        uint8_t attribute;
        uint32_t size;
    } cases[] = {
        {"OnlyDotEntries", dir.path("empty") + "/*.*", 18, nullptr, 0, 0},
        {"DotNameIsAFile", dir.path("dotted") + "/*.*", 0, ".profile", 0, 1},
        {"Directory", dir.path("empty"), 0, "empty", platform::attrDirectory, 0},
        {"PlainFile", dir.dos("ten.bin"), 0, "ten.bin", 0, 10},
        {"NoMatchInExistingDirectory", dir.path("missing.txt"), 18, nullptr, 0, 0},
        {"NoWildcardMatch", dir.path("z*.*"), 18, nullptr, 0, 0},
        {"MissingDirectory", dir.path("nodir/x.txt"), 3, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        FindRecord record{};
        EXPECT_EQ(findFile(&record, c.pattern.c_str()), c.status) << c.name;
        if (!c.found) continue;
        EXPECT_STREQ(record.name, c.found) << c.name;
        // Only these two bits are compared; others may be set without failing the case.
        EXPECT_EQ(record.attribute & (platform::attrDirectory | platform::attrReadOnly),
                  c.attribute)
            << c.name;
        // A directory's size is left unchecked, so the 0 in its row has no effect.
        if (!(c.attribute & platform::attrDirectory)) {
            uint32_t size = record.size;  // the record is packed
            EXPECT_EQ(size, c.size) << c.name;
        }
    }
}

TEST_F(FileServices, DeviceFailuresGive21) {
    // TearDown removes the handler, so it does not reach the next test.
    installCriticalErrorHandler();
    dir.write("f.txt", "0123456789");
    const std::string path = dir.path("f.txt");
    struct Case {
        const char* name;
        // One signature for all the calls: each uses the open handle, the place for a new one, or
        // neither. ReadWithCount turns a count that was not set to 0 into -2, so that it fails the
        // check for 21.
        std::function<int16_t(int16_t handle, int16_t* handleOut)> call;
        bool handleOutput;
    } cases[] = {
        // clang-format off
        {"Open", [&](int16_t, int16_t* out) { return openFile(out, path.c_str(), 0); }, true},
        {"Create", [&](int16_t, int16_t* out) { return createFile(out, dir.path("new.txt").c_str(), 0); }, true},
        {"ReadWithCount", [](int16_t h, int16_t*) { char b[4]; uint16_t n = 9; int16_t status = readFile(h, b, 4, &n); return n == 0 ? status : int16_t(-2); }, false},
        {"ReadWithoutCount", [](int16_t h, int16_t*) { char b[4]; return readFile(h, b, 4, nullptr); }, false},
        {"WriteWithoutCount", [](int16_t h, int16_t*) { return writeFile(h, "ab", 2, nullptr); }, false},
        {"Seek", [](int16_t h, int16_t*) { return seekFile(h, 3); }, false},
        {"Find", [&](int16_t, int16_t*) { FindRecord r{}; return findFile(&r, path.c_str()); }, false},
        {"Delete", [&](int16_t, int16_t*) { return deleteFile(path.c_str()); }, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        // Access mode 2 lets the same handle serve both the read and the write cases.
        int16_t handle = openFixture("f.txt", 2);
        int16_t handleOut = 99;
        faults::arm(faults::Kind::Device, 1);
        int16_t status = c.call(handle, &handleOut);
        faults::clear();
        EXPECT_EQ(status, 21) << c.name;
        if (c.handleOutput) {
            EXPECT_EQ(handleOut, -1) << c.name;
        }
        EXPECT_EQ(closeFile(handle), 0) << c.name;
        // The next call starts afresh.
        FindRecord record{};
        // This also shows that the failed Delete left the file in place.
        EXPECT_EQ(findFile(&record, path.c_str()), 0) << c.name;
    }
    // Closing is tested apart from the table, whose loop needs its own close to succeed.
    int16_t handle = openFixture("f.txt", 0);
    faults::arm(faults::Kind::Device, 1);
    EXPECT_EQ(closeFile(handle), 21);
    faults::clear();
    // Closed again without the fault, so that a handle still open after the failed close does not
    // outlive the test; the result is not checked.
    closeFile(handle);
}

}  // namespace
