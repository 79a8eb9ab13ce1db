// The file services over POSIX. Each test works in a fresh directory of its
// own, which is also the current directory while it runs. The fixtures are
// made through the host directly, so this file uses POSIX itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/read_path.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// The handler takes no arguments, so its count has to live outside the fixture; SetUp sets it back
// to zero for each test.
int criticalCalls = 0;
void countCritical() {
    ++criticalCalls;
}

class FilesPosix : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/peldra-files-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        // The old directory is noted before the change, as TearDown has to return to it.
        previous_ = fs::current_path();
        fs::current_path(root_);
        criticalCalls = 0;
        setCriticalErrorHandler(countCritical);
        // Armed faults are global state, so they are cleared both before and after a test to keep
        // one test's fault out of the next.
        faults::clear();
    }
    void TearDown() override {
        faults::clear();
        setCriticalErrorHandler(nullptr);
        // The process leaves the directory before it is removed.
        fs::current_path(previous_);
        std::error_code ignored;
        // Owner rights are added back to the test directory so that its entries can be removed.
        // The calls with an error_code report failure through it and do not throw, so cleaning up
        // cannot fail a test.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    static void file(const std::string& path, const std::string& content = "") {
        fs::path parent = fs::path(path).parent_path();
        // A bare file name has an empty parent path, for which there is nothing to create.
        if (!parent.empty()) fs::create_directories(parent);
        // The stream is a temporary that is closed at the end of the statement, so the bytes are
        // in the file when the helper returns. An existing file is replaced.
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string slurp(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so callers that expect "" should
        // know that the file exists.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The directory as a caller would hand it over: upper-cased, with
    // backslashes or with the slashes kept.
    std::string upperRoot(bool backslashes) const {
        std::string dos = root_;
        for (char& c : dos) {
            // Only the ASCII letters change. The random part of the directory name is upper-cased
            // too, so such a path leads back to the directory only through the lookup that ignores
            // case.
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c == '/' && backslashes) c = '\\';
        }
        return dos;
    }
    static std::string host(const std::string& dos) {
        char out[4096];
        hostPath(dos.c_str(), out, sizeof out);
        return out;
    }
    // Every name a search reports, then the status that ended it.
    static std::vector<std::string> found(const std::string& pattern, uint8_t mask,
                                          uint16_t* last = nullptr) {
        std::vector<std::string> names;
        FindRecord record{};
        uint16_t status = findFirst(pattern.c_str(), mask, &record);
        // Any status other than 0 ends the search, and it is handed out through last if the caller
        // asked for it. The name is copied on each round because the next call reuses the record.
        while (status == 0) {
            names.emplace_back(record.name);
            status = findNext(&record);
        }
        if (last) *last = status;
        return names;
    }
    // The effective user decides, since the superuser is not held back by file modes and several
    // expectations differ for it.
    static bool root() { return geteuid() == 0; }

    std::string root_;
    fs::path previous_;
};

// In an input %T is the test directory upper-cased with backslashes and %U
// the same with slashes; in a result %t is the test directory itself.
std::string expand(std::string text, const std::string& token, const std::string& value) {
    // The token must be two characters long, as exactly two are replaced. The search starts again
    // from the front each time, so a value that contained its own token would never let the loop
    // end.
    for (size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, 2, value);
    return text;
}

// Existing parts of a path take the spelling found on disk, and from the first missing part on the
// text stays as typed. "ABC" gives "aBc" because 'B' (0x42) sorts before 'b' (0x62). A drive is
// dropped only when the colon is the second character, which is why "A B\xFF:C" keeps its colon.
TEST_F(FilesPosix, ResolvesPathsWithoutRegardToCase) {
    file("arc/list.txt");
    file("arc/sub/deep.dat");
    file("abc");
    file("aBc");
    file("x y\xE9.dat");
    struct Case {
        const char* dos;
        const char* expected;
    } cases[] = {
        {"ARC\\LIST.TXT", "arc/list.txt"},
        {"arc/list.txt", "arc/list.txt"},
        {"ARC\\\\LIST.TXT", "arc/list.txt"},
        {"C:ARC\\SUB\\DEEP.DAT", "arc/sub/deep.dat"},
        {"C:", "."},
        {"abc", "abc"},  // the exact spelling wins
        {"aBc", "aBc"},
        {"ABC", "aBc"},  // else the first match in byte order
        {"X Y\xE9.DAT", "x y\xE9.dat"},
        {"ARC\\NEW.IDX", "arc/NEW.IDX"},
        {"NODIR\\ARC\\LIST.TXT", "NODIR/ARC/LIST.TXT"},
        {"ARC\\LIST.TXT\\X", "arc/list.txt/X"},
        {"ARC\\SUB\\..\\LIST.TXT", "arc/sub/../list.txt"},
        {".\\ARC\\", "./arc/"},
        {"A B\xFF:C\\D:E", "A B\xFF:C/D:E"},
        {"C:\\", "/"},
        {"C:%T\\ARC\\LIST.TXT", "%t/arc/list.txt"},
        {"%U/ARC/SUB/DEEP.DAT", "%t/arc/sub/deep.dat"},
        {"D:%T\\ARC\\NEW\\F.TXT", "%t/arc/NEW/F.TXT"},
    };
    for (const Case& c : cases) {
        // %T and %U are replaced in the input and %t only in the result, so the test demands the
        // directory's true spelling back from its upper-cased form.
        std::string dos = expand(expand(c.dos, "%T", upperRoot(true)), "%U", upperRoot(false));
        std::string expected = expand(c.expected, "%t", root_);
        EXPECT_EQ(host(dos), expected) << dos;
    }
}

TEST_F(FilesPosix, HostPathCutsToTheBuffer) {
    file("arc/list.txt");
    char out[16];
    // The fill makes each byte that hostPath writes visible.
    std::memset(out, 'Z', sizeof out);
    // Five bytes hold the four characters of "arc/" and the terminator. The remaining 16 - 5 = 11
    // bytes must keep their fill.
    hostPath("ARC\\LIST.TXT", out, 5);
    EXPECT_STREQ(out, "arc/");
    EXPECT_EQ(std::string(out + 5, 11), std::string(11, 'Z'));
    hostPath("ARC", out, 1);
    EXPECT_EQ(out[0], '\0');
    out[0] = 'Z';
    // With a size of 0 there is no room even for the terminator, so nothing may be written.
    hostPath("ARC", out, 0);
    EXPECT_EQ(out[0], 'Z');
}

TEST_F(FilesPosix, ReportsDosErrorsForPaths) {
    file("arc/list.txt");
    fs::create_directory("arc/sub");
    // The order matters: the check after the switch takes all values up to Append as operations
    // that return a handle.
    enum Op { Open, Create, Append, Delete, Find };
    struct Case {
        Op op;
        const char* path;
        uint16_t expected;
    } cases[] = {
        {Open, "MISSING.TXT", dos::fileNotFound},
        {Open, "NODIR\\X.TXT", dos::pathNotFound},
        {Open, "ARC\\LIST.TXT\\X", dos::pathNotFound},
        {Open, "ARC", dos::accessDenied},
        {Create, "NODIR\\X.TXT", dos::pathNotFound},
        {Create, "ARC", dos::accessDenied},
        {Append, "NODIR\\X.TXT", dos::pathNotFound},
        {Delete, "MISSING.TXT", dos::fileNotFound},
        {Delete, "NODIR\\X.TXT", dos::pathNotFound},
        {Delete, "ARC", dos::accessDenied},
        {Find, "ARC\\MISSING.TXT", dos::noMoreFiles},
        {Find, "ARC\\SUB", dos::noMoreFiles},  // a directory outside the mask
        {Find, "NODIR\\X.TXT", dos::pathNotFound},
        {Find, "NODIR\\*.*", dos::pathNotFound},
        {Find, "ARC\\LIST.TXT\\*.*", dos::pathNotFound},
        {Find, "ARC\\Z*.*", dos::noMoreFiles},
    };
    for (const Case& c : cases) {
        // The start value 99 is not a result any of these calls should leave, so a -1 afterwards
        // proves that the failing call set the handle itself.
        int16_t handle = 99;
        uint16_t status = 0;
        FindRecord record{};
        switch (c.op) {
            case Open:
                status = openHandle(c.path, 0, &handle);
                break;
            case Create:
                status = createHandle(c.path, 0, &handle);
                break;
            case Append:
                status = appendHandle(c.path, &handle);
                break;
            case Delete:
                status = deleteFile(c.path);
                break;
            case Find:
                status = findFirst(c.path, 0, &record);
                break;
        }
        // A missing last part gives fileNotFound when opening or deleting, but noMoreFiles when
        // searching. A missing folder, or a file used as one, gives pathNotFound throughout.
        EXPECT_EQ(status, c.expected) << c.op << " " << c.path;
        if (c.op <= Append) {
            EXPECT_EQ(handle, -1) << c.path;
        }
    }
    // The refused create and delete must leave the directory standing, and no failed call may have
    // made the missing folder.
    EXPECT_TRUE(fs::is_directory("arc"));
    EXPECT_FALSE(fs::exists("NODIR"));
}

TEST_F(FilesPosix, CreatesWritesReadsAndAppends) {
    fs::create_directory("arc");
    int16_t handle = -1;
    ASSERT_EQ(createHandle("ARC\\NEW.TXT", 0, &handle), 0);
    EXPECT_TRUE(fs::exists("arc/NEW.TXT"));  // upper case, beside the existing directory
    uint32_t done = 0;
    ASSERT_EQ(writeHandle(handle, "hello world", 11, &done), 0);
    EXPECT_EQ(done, 11u);
    EXPECT_EQ(fs::file_size("arc/NEW.TXT"), 11u);
    // The start value has all bits set, so the 0 expected below must have been written by the
    // call.
    uint16_t info = 0xFFFF;
    EXPECT_EQ(deviceInfo(handle, &info), 0);
    EXPECT_EQ(info, 0);

    char buffer[64] = {};
    // Offset 6 in "hello world" is the 'w', so five bytes remain.
    ASSERT_EQ(seekHandle(handle, 6), 0);
    // Asking for 64 bytes and getting 5 is a success; callers learn the length from done. The end
    // of the file is likewise status 0 with done at 0, not an error.
    EXPECT_EQ(readHandle(handle, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "world");
    EXPECT_EQ(readHandle(handle, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(seekHandle(handle, 1000), 0);  // past the end is allowed
    EXPECT_EQ(readHandle(handle, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(closeHandle(handle), 0);
    // Nothing was opened in between, so the number cannot have been given to another file and the
    // second close has to fail.
    EXPECT_EQ(closeHandle(handle), dos::invalidHandle);

    ASSERT_EQ(appendHandle("ARC\\NEW.TXT", &handle), 0);
    // The seek to the start does not move where an append handle writes: the "!" still lands after
    // "hello world".
    ASSERT_EQ(seekHandle(handle, 0), 0);
    EXPECT_EQ(writeHandle(handle, "!", 1, &done), 0);
    EXPECT_EQ(closeHandle(handle), 0);
    EXPECT_EQ(slurp("arc/NEW.TXT"), "hello world!");

    ASSERT_EQ(openHandle("arc\\new.txt", 0, &handle), 0);
    // A stale count must not survive a failed write, so the 7 has to become 0.
    done = 7;
    EXPECT_EQ(writeHandle(handle, "x", 1, &done), dos::invalidHandle);  // opened for reading
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(closeHandle(handle), 0);

    ASSERT_EQ(createHandle("ARC\\NEW.TXT", 0, &handle), 0);  // truncates
    EXPECT_EQ(fs::file_size("arc/NEW.TXT"), 0u);
    EXPECT_EQ(closeHandle(handle), 0);
    EXPECT_EQ(deleteFile("ARC\\NEW.TXT"), 0);
    EXPECT_FALSE(fs::exists("arc/NEW.TXT"));
}

TEST_F(FilesPosix, ReadOnlyFiles) {
    int16_t handle = -1;
    ASSERT_EQ(createHandle("RO.TXT", attrReadOnly, &handle), 0);
    uint32_t done = 0;
    // The read-only attribute governs later opens, not the handle that created the file.
    EXPECT_EQ(writeHandle(handle, "abc", 3, &done), 0);  // the new handle may write
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(closeHandle(handle), 0);
    // The attribute becomes mode r--r--r-- on the host.
    EXPECT_EQ(fs::status("RO.TXT").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The attribute says whether this user may write; root may write anything.
    FindRecord record{};
    ASSERT_EQ(findFirst("RO.TXT", 0, &record), 0);
    EXPECT_EQ(record.attribute, root() ? 0 : attrReadOnly);
    EXPECT_EQ(createHandle("RO.TXT", 0, &handle), root() ? 0 : dos::accessDenied);
    // The handle is open only where the superuser's create succeeded; otherwise it is -1 and there
    // is nothing to close.
    if (handle >= 0) closeHandle(handle);
}

TEST_F(FilesPosix, DevicesAndAFullDisk) {
    // The layer opens no device itself (see RefusesWhatIsNotARegularFile).
    int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Handles are the host's descriptor numbers, so a descriptor opened outside the layer can be
    // passed to it.
    int16_t handle = static_cast<int16_t>(fd);
    uint32_t done = 99;
    // A full disk is not an error status: the call returns 0 with nothing written. Callers have to
    // compare done with the length they asked for.
    EXPECT_EQ(writeHandle(handle, "0123456789", 10, &done), 0);
    EXPECT_EQ(done, 0u);
    uint16_t info = 0;
    EXPECT_EQ(deviceInfo(handle, &info), 0);
    EXPECT_EQ(info, 0x80);  // a character device, not a terminal
    EXPECT_EQ(closeHandle(handle), 0);

    int ends[2];
    // A pipe is no character device on the host, yet it is reported with the same 0x80.
    ASSERT_EQ(pipe(ends), 0);
    EXPECT_EQ(deviceInfo(static_cast<int16_t>(ends[0]), &info), 0);
    EXPECT_EQ(info, 0x80);
    EXPECT_EQ(closeHandle(static_cast<int16_t>(ends[0])), 0);
    EXPECT_EQ(closeHandle(static_cast<int16_t>(ends[1])), 0);
}

TEST_F(FilesPosix, WildcardsFollowDosRules) {
    for (const char* name :
         {"a.txt", "ab.txt", "abc.txt", "b.TXT", "readme", "arch.tar.gz", ".profile"}) {
        file(std::string("w/") + name);
    }
    // The subdirectory shows what the mask does: attrDirectory adds directories, with "." and
    // "..", to the ordinary files and does not limit the search to them.
    fs::create_directory("w/sub");
    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        uint8_t mask;
        Names expected;
    } cases[] = {
        // clang-format off
        {"*.*", 0, {".profile", "a.txt", "ab.txt", "abc.txt", "arch.tar.gz", "b.TXT", "readme"}},
        {"*.*", attrDirectory, {".", "..", ".profile", "a.txt", "ab.txt", "abc.txt", "arch.tar.gz", "b.TXT", "readme", "sub"}},
        {"*", 0, {"readme"}},  // no extension
        {"*.", attrDirectory, {".", "..", "readme", "sub"}},
        {"*.TXT", 0, {"a.txt", "ab.txt", "abc.txt", "b.TXT"}},
        {"A?.TXT", 0, {"a.txt", "ab.txt"}},  // "?" may match nothing at the end
        {"?.TXT", 0, {"a.txt", "b.TXT"}},
        {"A*X.TXT", 0, {"a.txt", "ab.txt", "abc.txt"}},  // nothing counts after "*"
        {"*.GZ", 0, {"arch.tar.gz"}},
        {"ARCH.TAR.*", 0, {"arch.tar.gz"}},
        {".*", 0, {".profile"}},
        {"R?????", 0, {"readme"}},
        {"R????", 0, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        uint16_t last = 0;
        EXPECT_EQ(found(std::string("W\\") + c.pattern, c.mask, &last), c.expected) << c.pattern;
        EXPECT_EQ(last, dos::noMoreFiles) << c.pattern;
    }
}

TEST_F(FilesPosix, FindsSingleEntriesAndEmptyDirectories) {
    fs::create_directories("arc/empty");
    file("arc/Readme.Txt", "12345");
    FindRecord record{};
    // A name without wildcards finds the directory itself, not its contents, and the search is
    // over after that one entry.
    ASSERT_EQ(findFirst("ARC\\EMPTY", attrDirectory, &record), 0);
    EXPECT_EQ(record.attribute, attrDirectory);
    EXPECT_STREQ(record.name, "empty");
    EXPECT_EQ(findNext(&record), dos::noMoreFiles);

    ASSERT_EQ(findFirst("C:ARC\\README.TXT", 0, &record), 0);
    EXPECT_STREQ(record.name, "Readme.Txt");
    // The field is copied to a local first, because EXPECT_EQ binds its operands by reference.
    uint32_t size = record.size;
    EXPECT_EQ(size, 5u);

    uint16_t last = 0;
    EXPECT_EQ(found("ARC\\EMPTY\\*.*", attrDirectory, &last),
              (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(last, dos::noMoreFiles);
    // An empty directory does exist, so with no entry that fits the mask the answer is noMoreFiles
    // and not pathNotFound.
    EXPECT_EQ(findFirst("ARC\\EMPTY\\*.*", 0, &record), dos::noMoreFiles);

    // Names are cut to 12 bytes.
    file("arc/a-rather-long-name.text");
    ASSERT_EQ(findFirst("ARC\\A-*.*", 0, &record), 0);
    EXPECT_STREQ(record.name, "a-rather-lon");
}

TEST_F(FilesPosix, PacksLocalModificationTimes) {
    struct Case {
        int year, month, day, hour, minute, second;
        // The time packs hour << 11, minute << 5 and seconds halved, so 31 seconds become 15. The
        // date packs the years since 1980 << 9, month << 5 and day: 2021 gives 41, and 2107 gives
        // 127, the most that seven bits hold.
        uint16_t time, date;
    } cases[] = {
        {2021, 6, 15, 13, 45, 31, 13 << 11 | 45 << 5 | 15, 41 << 9 | 6 << 5 | 15},
        {1980, 1, 1, 0, 0, 0, 0, 1 << 5 | 1},
        {1975, 3, 4, 12, 0, 0, 0, 1 << 5 | 1},  // before DOS: its first day
        {2107, 12, 31, 23, 59, 58, 23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31},
    };
    file("stamp.dat");
    for (const Case& c : cases) {
        struct tm local {};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        local.tm_hour = c.hour;
        local.tm_min = c.minute;
        local.tm_sec = c.second;
        // A value of -1 lets mktime work out whether daylight saving applied on that date, so the
        // stamp converts back to the same local hour.
        local.tm_isdst = -1;
        struct timespec times[2] = {{mktime(&local), 0}, {mktime(&local), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "stamp.dat", times, 0), 0);
        FindRecord record{};
        ASSERT_EQ(findFirst("STAMP.DAT", 0, &record), 0);
        // As with the size, the fields are copied to locals before EXPECT_EQ takes references to
        // them.
        uint16_t time = record.time, date = record.date;
        EXPECT_EQ(time, c.time) << c.year;
        EXPECT_EQ(date, c.date) << c.year;
    }
}

TEST_F(FilesPosix, FilesBeyondFourGigabytesAreNotDescribed) {
    file("big/huge.dat");
    file("big/small.dat", "x");
    std::error_code error;
    // 0x100000000 is one more than the largest size that the record's 32 bits can express.
    fs::resize_file("big/huge.dat", 0x100000000ull, error);  // sparse
    if (error) GTEST_SKIP() << "no large sparse files here";
    // A wildcard search passes over the huge file and goes on, while asking for it by name, as
    // below, reports why it cannot be described.
    EXPECT_EQ(found("BIG\\*.*", 0), std::vector<std::string>{"small.dat"});
    FindRecord record{};
    EXPECT_EQ(findFirst("BIG\\HUGE.DAT", 0, &record), errFileTooLarge);
}

TEST_F(FilesPosix, SearchStateLivesInALimitedTable) {
    file("s/one");
    file("s/two");
    // One search more than the table's 16 slots, so the last one must displace the first.
    FindRecord records[17];
    for (FindRecord& record : records) ASSERT_EQ(findFirst("S\\*", 0, &record), 0);
    // A displaced search has to end cleanly and must not go on with the entries of the search that
    // took its slot.
    EXPECT_EQ(findNext(&records[0]), dos::noMoreFiles);  // its slot went to the 17th
    EXPECT_EQ(findNext(&records[16]), 0);
    EXPECT_STREQ(records[16].name, "two");
    // A plain copy of the record can continue the search, so callers may move records about.
    FindRecord copy = records[1];  // the state travels with the record
    EXPECT_EQ(findNext(&copy), 0);
    EXPECT_STREQ(copy.name, "two");
    FindRecord junk;
    // A record that findFirst never filled must not be taken for a live search, whatever bytes it
    // holds.
    std::memset(&junk, 0xA5, sizeof junk);
    EXPECT_EQ(findNext(&junk), dos::noMoreFiles);
}

#ifdef PELDRA_FAULT_INJECTION

TEST_F(FilesPosix, InjectedWriteAndReadFaults) {
    int16_t handle = -1;
    ASSERT_EQ(createHandle("F.DAT", 0, &handle), 0);
    uint32_t done = 0;
    // The arguments are the kind, which call from now on fails, the code, whether it keeps
    // failing, and the limit: this write takes 3 of its 6 bytes and still returns 0.
    faults::arm(faults::Kind::ShortWrite, 1, 0, false, 3);
    EXPECT_EQ(writeHandle(handle, "abcdef", 6, &done), 0);
    EXPECT_EQ(done, 3u);
    // The count of 2 lets the next write through and fails the one after it.
    faults::arm(faults::Kind::Write, 2, dos::accessDenied);
    EXPECT_EQ(writeHandle(handle, "gh", 2, &done), 0);
    EXPECT_EQ(writeHandle(handle, "ij", 2, &done), dos::accessDenied);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(writeHandle(handle, "kl", 2, &done), 0);  // fired once only
    // The file holds what was really written: "abc" of the short write, then "gh" and "kl".
    // Neither "def" nor "ij" reached it.
    EXPECT_EQ(slurp("F.DAT"), "abcghkl");

    char buffer[8];
    ASSERT_EQ(seekHandle(handle, 0), 0);
    // The fault stays armed, so both reads fail. Code 21 is not returned as it is: each failure
    // calls the critical error handler and then comes back as generalFailure.
    faults::arm(faults::Kind::Read, 1, 21, true);
    EXPECT_EQ(readHandle(handle, buffer, 2, &done), dos::generalFailure);
    EXPECT_EQ(readHandle(handle, buffer, 2, &done), dos::generalFailure);
    EXPECT_EQ(criticalCalls, 2);  // 21: a drive that is not ready
    EXPECT_EQ(faults::fired(faults::Kind::Read), 2);
    faults::arm(faults::Kind::Seek, 1, dos::invalidHandle);
    EXPECT_EQ(seekHandle(handle, 0), dos::invalidHandle);
    // The counts are kept for each kind, so arming other faults since then has not lost this one.
    EXPECT_EQ(faults::fired(faults::Kind::ShortWrite), 1);

    faults::arm(faults::Kind::Close, 1, dos::invalidHandle);
    EXPECT_EQ(closeHandle(handle), dos::invalidHandle);
    // fcntl fails on a closed descriptor. An error from closing therefore does not mean that the
    // handle is still open, and it must not be closed again.
    EXPECT_EQ(fcntl(handle, F_GETFD), -1);  // closed all the same
}

TEST_F(FilesPosix, InjectedOpenAndAllocationFaults) {
    int16_t handle = 5;
    // The fault stays armed so that it meets both the create and the append. Either would make the
    // file if it got through, hence the two checks that it does not exist.
    faults::arm(faults::Kind::Open, 1, dos::tooManyOpenFiles, true);
    EXPECT_EQ(createHandle("NEW.DAT", 0, &handle), dos::tooManyOpenFiles);
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(fs::exists("NEW.DAT"));
    EXPECT_EQ(appendHandle("NEW.DAT", &handle), dos::tooManyOpenFiles);
    EXPECT_FALSE(fs::exists("NEW.DAT"));

    faults::arm(faults::Kind::Allocate, 1);
    // Only the first request fails, and it does so with null. The second succeeds, and its block
    // must come back filled with zeros.
    EXPECT_EQ(allocate(16), nullptr);
    auto* block = static_cast<unsigned char*>(allocate(16));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(block[i], 0);
    release(block);
}

TEST_F(FilesPosix, DeviceFaultsGoThroughTheCriticalErrorHandler) {
    file("d.txt", "data");
    int16_t handle = -1;
    ASSERT_EQ(openHandle("D.TXT", 0, &handle), 0);
    FindRecord record{};
    uint32_t done = 0;
    char buffer[4];
    std::vector<uint16_t> statuses;
    // The fault fires once and is armed again before each step, so each kind of call meets it on
    // its own.
    faults::arm(faults::Kind::Device, 1);
    statuses.push_back(readHandle(handle, buffer, 4, &done));
    faults::arm(faults::Kind::Device, 1);
    statuses.push_back(findFirst("*.*", 0, &record));
    // With the count at 2 the first delete passes the fault by and fails only because the file is
    // missing.
    faults::arm(faults::Kind::Device, 2);
    statuses.push_back(deleteFile("NOTHERE"));  // first call: an ordinary error
    statuses.push_back(deleteFile("D.TXT"));
    EXPECT_EQ(statuses, (std::vector<uint16_t>{dos::generalFailure, dos::generalFailure,
                                               dos::fileNotFound, dos::generalFailure}));
    // Three device faults call the handler three times; the ordinary fileNotFound does not call
    // it.
    EXPECT_EQ(criticalCalls, 3);
    EXPECT_TRUE(fs::exists("d.txt"));
    // All four bytes arrive, so the read that failed has not moved the position.
    EXPECT_EQ(readHandle(handle, buffer, 4, &done), 0);  // the fault has passed
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(closeHandle(handle), 0);
}

#endif

}  // namespace

TEST_F(FilesPosix, RefusesWhatIsNotARegularFile) {
    // A plain open of a FIFO for reading waits until a writer appears, so the refusal has to come
    // without such a wait or the test would hang.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_directory("dir");
    struct Case {
        const char* path;
    } cases[] = {{"FIFO"}, {"DIR"}, {"/DEV/ZERO"}, {"/DEV/NULL"}};
    for (const Case& c : cases) {
        // The handle starts at 7 so that the -1 has to come from the call.
        int16_t handle = 7;
        EXPECT_EQ(openHandle(c.path, 0, &handle), dos::accessDenied) << c.path;
        EXPECT_EQ(handle, -1) << c.path;
        EXPECT_EQ(openHandle(c.path, 2, &handle), dos::accessDenied) << c.path;
        EXPECT_EQ(createHandle(c.path, 0, &handle), dos::accessDenied) << c.path;
        EXPECT_EQ(appendHandle(c.path, &handle), dos::accessDenied) << c.path;
        EXPECT_EQ(handle, -1) << c.path;
    }
    // The refused create must not have replaced the FIFO with a regular file.
    EXPECT_TRUE(fs::is_fifo("fifo"));
}

// Every open that may write compares the file it opened with the files open
// already, whatever name led to it, and leaves such a file as it was.
TEST_F(FilesPosix, NoWriteReachesAFileThatIsOpenAlready) {
    file("cat.txt", "precious catalogue\r\n");
    int16_t reading = -1;
    ASSERT_EQ(openHandle("CAT.TXT", 0, &reading), 0);
    // The handle is the descriptor number, so it can be put into the /proc and /dev paths below.
    const std::string fd = std::to_string(reading);
    // A hard link is a second name for the same file with no link to follow, so comparing resolved
    // paths would not reveal it. The other three are symbolic links, two of them leading through
    // the open descriptor itself.
    fs::create_hard_link("cat.txt", "hard.x");
    fs::create_symlink("cat.txt", "soft.x");
    fs::create_symlink("/proc/self/fd/" + fd, "proc.x");
    fs::create_symlink("/dev/fd/" + fd, "devfd.x");
    const char* names[] = {"HARD.X", "SOFT.X", "PROC.X", "DEVFD.X"};
    enum Open { Write, ReadWrite, Create, Append };
    for (const char* name : names) {
        for (Open how : {Write, ReadWrite, Create, Append}) {
            int16_t handle = 7;
            // The second argument is the access wanted: 0 reads, 1 writes and 2 does both.
            uint16_t status = how == Write       ? openHandle(name, 1, &handle)
                              : how == ReadWrite ? openHandle(name, 2, &handle)
                              : how == Create    ? createHandle(name, 0, &handle)
                                                 : appendHandle(name, &handle);
            EXPECT_EQ(status, errFileOpenAlready) << name << " " << how;
            EXPECT_EQ(handle, -1) << name << " " << how;
            // The contents are checked after each attempt because a create that truncated first
            // and compared afterwards would return the right status over an emptied file.
            EXPECT_EQ(slurp("cat.txt"), "precious catalogue\r\n") << name << " " << how;
        }
        int16_t again = -1;  // reading it once more is no harm
        EXPECT_EQ(openHandle(name, 0, &again), 0) << name;
        EXPECT_EQ(closeHandle(again), 0);
    }
    // Once closed, the file is the program's to write again.
    EXPECT_EQ(closeHandle(reading), 0);
    int16_t handle = -1;
    // The same name that was refused above now works, and cat.txt, being the same file, becomes
    // empty with it.
    ASSERT_EQ(createHandle("HARD.X", 0, &handle), 0);
    EXPECT_EQ(closeHandle(handle), 0);
    EXPECT_EQ(slurp("cat.txt"), "");
}

// The folder a default index would go into: whether it can be written, as
// the effective user meets it (the superuser writes through file modes, so
// there the mode row is left to the injected answer), and the folders of the
// cache made on the way.
TEST_F(FilesPosix, ReadOnlyFoldersAndTheFoldersMadeForTheCache) {
    fs::create_directory("ro");
    file("ro/cat.txt");
    // Read and search rights without write let the folder be entered and its file found, but
    // nothing be created in it.
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* name;
        const char* path;
        bool injected;
        bool readOnly;
    } cases[] = {
        {"a writable folder", "CAT.X", false, false},
        {"a missing folder is no read-only one", "NONE/CAT.X", false, false},
        {"mode r-x", "RO/CAT.X", false, !root()},
        {"injected", "CAT.X", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.injected) faults::arm(faults::Kind::ReadOnlyFolder, 1);
        // The question is about the folder that holds the path: CAT.X itself exists in none of the
        // cases.
        EXPECT_EQ(folderReadOnly(c.path), c.readOnly);
        // The count shows that an injected answer really came from the fault, and that the other
        // rows were answered by the host.
        EXPECT_EQ(faults::fired(faults::Kind::ReadOnlyFolder), c.injected ? 1 : 0);
        faults::clear();
    }
    EXPECT_EQ(criticalCalls, 0);
    // The rights are given back before the folder is used again below.
    fs::permissions("ro", fs::perms::owner_all);

    char absolute[4096];
    absoluteHostPath("RO/CAT.TXT", absolute, sizeof absolute);
    // canonical() resolves symbolic links in the test directory's own path, such as a linked /tmp,
    // as the current directory is reported without them.
    EXPECT_EQ(std::string(absolute), fs::canonical(root_).string() + "/ro/cat.txt");
    // Unlike hostPath, which cuts, this call gives an empty string when the path does not fit; a
    // shortened absolute path would name another place.
    absoluteHostPath("RO/CAT.TXT", absolute, 8);
    EXPECT_STREQ(absolute, "") << "a path that does not fit is none";

    // Both missing levels are made in one call, each with rights for the owner alone.
    EXPECT_EQ(makeFolders((root_ + "/cache/peldra").c_str()), 0);
    EXPECT_EQ(fs::status("cache/peldra").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status("cache").permissions() & fs::perms::all, fs::perms::owner_all);
    // The group's read right makes the mode differ from the one makeFolders gives, so a call that
    // set the mode again would be noticed.
    fs::permissions("cache/peldra", fs::perms::owner_all | fs::perms::group_read);
    EXPECT_EQ(makeFolders("cache/peldra/"), 0) << "relative, and there already";
    EXPECT_EQ(fs::status("cache/peldra").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read)
        << "an existing folder is left as it is";
    EXPECT_EQ(makeFolders("ro/cat.txt/peldra"), dos::accessDenied) << "a file in the way";
    EXPECT_EQ(criticalCalls, 0);
}

// A view holds the file's bytes and at least 64 zeros after them, whatever
// the size against the page; what cannot be mapped is refused, for the
// caller to read instead.
TEST_F(FilesPosix, MapFileGivesTheBytesAndZerosAfterThem) {
    MappedPathOnly mapped;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The sizes sit around page boundaries. With page - 1 only one byte of the last page is left
    // over, and with page or 3 * page none, so the 64 zeros must come from memory beyond the
    // file's own pages.
    for (size_t size : {size_t{1}, size_t{100}, page - 1, page, 3 * page, 3 * page + 7}) {
        SCOPED_TRACE(size);
        std::string content(size, 'a');
        // The running letters show bytes that are out of place, which a file of equal letters
        // would hide.
        for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>('a' + i % 26);
        file("m.txt", content);
        int16_t handle = -1;
        ASSERT_EQ(openHandle("m.txt", 0, &handle), 0);
        MappedView view;
        ASSERT_EQ(mapFile(handle, &view), 0);
        ASSERT_EQ(view.size, size);
        EXPECT_EQ(std::string(view.data, size), content);
        // Code that scans the text may read this far past its end without a test for the size.
        EXPECT_EQ(std::string(view.data + size, 64), std::string(64, '\0'));
        EXPECT_FALSE(viewCutShort(view));
        unmapFile(&view);
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(closeHandle(handle), 0);
    }

    // A mapping of length 0 is not possible, so an empty file is refused and the view stays null.
    file("empty.txt");
    int16_t handle = -1;
    ASSERT_EQ(openHandle("empty.txt", 0, &handle), 0);
    MappedView view;
    EXPECT_NE(mapFile(handle, &view), 0) << "a file of size 0";
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(closeHandle(handle), 0);

    ASSERT_EQ(openHandle("m.txt", 0, &handle), 0);
    {
        // The guard lives only in this block, so the next refusal comes from the armed fault
        // alone.
        ReadPathOnly read;
        EXPECT_NE(mapFile(handle, &view), 0) << "PELDRA_NO_MMAP=1";
    }
    faults::arm(faults::Kind::Map, 1);
    EXPECT_NE(mapFile(handle, &view), 0) << "a file system that refuses";
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(closeHandle(handle), 0);
}

// Cut short under its view: the pages past the new end read as zeros, with
// no signal that ends the process, and the view says so; the bytes before
// the cut stay.
TEST_F(FilesPosix, AFileCutShortUnderItsViewReadsAsZeros) {
    MappedPathOnly mapped;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The file is cut once through the injected fault and once from outside, and both must end
    // alike.
    for (bool injected : {false, true}) {
        SCOPED_TRACE(injected);
        file("c.txt", std::string(4 * page + 10, 'x'));
        int16_t handle = -1;
        ASSERT_EQ(openHandle("c.txt", 0, &handle), 0);
        MappedView view;
        ASSERT_EQ(mapFile(handle, &view), 0);
        // The page is brought in before the cut, to show that a page already read turns to zeros
        // as well.
        EXPECT_EQ(view.data[3 * page], 'x');  // read once: the page is in
        if (injected) {
            faults::arm(faults::Kind::CutMapped, 1, 0, false, 100);
            // This call itself carries out the cut to 100 bytes. It still answers false, because
            // the view learns of a cut only when a missing page is read.
            EXPECT_FALSE(viewCutShort(view)) << "cut, but no page past it read yet";
            EXPECT_EQ(faults::fired(faults::Kind::CutMapped), 1);
        } else {
            fs::resize_file("c.txt", 100);
        }
        EXPECT_EQ(fs::file_size("c.txt"), 100u);
        // volatile makes each read go to memory; otherwise the compiler could reuse the 'x' it saw
        // before the cut.
        volatile const char* bytes = view.data;
        EXPECT_EQ(bytes[3 * page], 0);
        EXPECT_EQ(bytes[4 * page + 9], 0);
        EXPECT_EQ(bytes[2 * page], 0) << "a page before the one first read";
        // Byte 50 lies within the 100 bytes that are left.
        EXPECT_EQ(bytes[50], 'x');
        // The question comes after the reads for a reason: before them the answer would still be
        // false.
        EXPECT_TRUE(viewCutShort(view));
        unmapFile(&view);
        EXPECT_EQ(closeHandle(handle), 0);
    }
}

// Pages given back behind a read leave the process and read the same bytes
// again; a file cut short after that is still rescued (its pages past the
// new end read as zeros, given back or not), the bytes before the cut stay.
TEST_F(FilesPosix, ReleasedPagesOfAViewReadAgain) {
    MappedPathOnly mapped;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    std::string content(8 * page, 0);
    // A page size is a power of two and no multiple of 23, so neighbouring pages start with
    // different letters and a page read back from the wrong place would show.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 23);
    file("r.txt", content);
    int16_t handle = -1;
    ASSERT_EQ(openHandle("r.txt", 0, &handle), 0);
    MappedView view;
    ASSERT_EQ(mapFile(handle, &view), 0);
    // Comparing the whole text reads each page, so all of them are in memory before the first
    // measurement.
    ASSERT_EQ(std::string(view.data, view.size), content);
    long whole = residentKb(view.data);
    ASSERT_GE(whole, static_cast<long>(8 * page / 1024));
    // Only the pages wholly inside: 1 to 4 here.
    releaseViewPages(view, 1, 5 * page + 10);
    // With pages of 4096 bytes the four released pages account for 16 KB.
    EXPECT_EQ(residentKb(view.data), whole - static_cast<long>(4 * page / 1024));
    EXPECT_EQ(std::string(view.data, view.size), content);
    // A range far beyond the end is allowed and stands for the whole view.
    releaseViewPages(view, 0, UINT64_MAX);
    EXPECT_EQ(residentKb(view.data), 0);
    EXPECT_EQ(std::string(view.data, view.size), content);
    EXPECT_EQ(std::string(view.data + view.size, 64), std::string(64, '\0'));

    // The pages are given back before the cut, so the reads below have to fetch them from the
    // shortened file.
    releaseViewPages(view, 0, UINT64_MAX);
    fs::resize_file("r.txt", 2 * page + 5);
    volatile const char* bytes = view.data;
    EXPECT_EQ(bytes[5 * page], 0);
    // The new size is 2 * page + 5, which makes this the last byte the file still has.
    EXPECT_EQ(bytes[2 * page + 4], content[2 * page + 4]);
    EXPECT_EQ(bytes[100], content[100]);
    EXPECT_TRUE(viewCutShort(view));
    // Releasing again after the rescue must not lose it: the missing pages read as zeros once
    // more, and page 1 is fetched again from the file.
    releaseViewPages(view, 0, UINT64_MAX);
    EXPECT_EQ(bytes[3 * page], 0);
    EXPECT_EQ(bytes[7 * page + 1], 0);
    EXPECT_EQ(bytes[page + 7], content[page + 7]);
    unmapFile(&view);
    EXPECT_EQ(closeHandle(handle), 0);
}

// A private block of a file (the index read in place) that another program
// cuts short: the pages past the new end, written to or not (the kernel
// takes both), read as zeros and no SIGBUS ends the process.
TEST_F(FilesPosix, APrivateBlockOfAFileCutShortReadsAsZeros) {
    // Three full pages of 4096 bytes and 100 more, 12388 bytes in all.
    const std::string content(3 * 4096 + 100, 'r');
    file("IDX.X", content);
    int16_t handle = -1;
    ASSERT_EQ(openHandle("IDX.X", 0, &handle), 0);
    auto* block = static_cast<char*>(mapHandle(handle, static_cast<uint32_t>(content.size())));
    ASSERT_NE(block, nullptr);
    // The file is open for reading only, and a private block can be written all the same, since
    // the change stays in the process's own copy of the page.
    block[10] = 'w';
    EXPECT_EQ(block[10], 'w');
    EXPECT_EQ(block[11], 'r');
    ASSERT_EQ(truncate("IDX.X", 4096), 0);
    size_t zeros = 0;
    // The loop reads each byte, so it also touches each page that lost its file.
    for (size_t i = 0; i < content.size(); ++i) zeros += block[i] == 0;
    EXPECT_EQ(block[11], 'r');  // the page the file still has
    // 12388 - 4096 = 8292 zeros. The first page adds none, as it holds only 'r' and the one 'w'.
    EXPECT_EQ(zeros, content.size() - 4096);
    block[5000] = 'x';  // a page that became zeros can be written too
    EXPECT_EQ(block[5000], 'x');
    // The size must be passed again, and it is the size that was mapped, not the shorter one the
    // file has now.
    unmapBlock(block, static_cast<uint32_t>(content.size()));
    EXPECT_EQ(closeHandle(handle), 0);
}
