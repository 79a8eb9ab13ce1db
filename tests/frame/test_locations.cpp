// The file locations: arguments, environment variables, logical names and
// the defaults, and the path helpers underneath them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/scratch_dir.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace {

// Every variable a row may set; all are unset before each row and after.
const char* const managedVariables[] = {"PELSRC", "PELNDX", "PELCFG", "ARC", "SELF",
                                        "NOSUCH", "C",      "D",      "E"};

void unsetManaged() {
    for (const char* name : managedVariables) unsetenv(name);
}

class FileLocations : public ::testing::Test {
protected:
    void SetUp() override { unsetManaged(); }
    void TearDown() override { unsetManaged(); }
};

TEST_F(FileLocations, ResolvesTheThreePaths) {
    using Env = std::vector<std::pair<const char*, std::string>>;
    const std::string longLocation = "d:\\arc\\" + std::string(72, 'n') + "\\x.txt";
    struct Case {
        const char* name;
        Env env;
        std::vector<std::string> args;
        const char* expanded;  // the first argument after expandLogicalName, when checked
        std::string data, index, config;
    } cases[] = {
        // clang-format off
        {"NoArguments", {}, {}, nullptr, "FILCAT.IDX", "FILCAT.X", "PELDRA.CON"},
        {"DataFileOnly", {}, {"d:\\arc\\list.txt"}, "D:\\ARC\\LIST.TXT", "D:\\ARC\\LIST.TXT", "D:\\ARC\\LIST.X", "D:\\ARC\\PELDRA.CON"},
        {"IndexDriveOnly", {}, {"D:\\ARC\\", "C:"}, nullptr, "D:\\ARC\\FILCAT.IDX", "C:\\ARC\\FILCAT.X", "C:\\ARC\\PELDRA.CON"},
        {"ArgumentBeatsPelsrc", {{"PELSRC", "c:\\src\\a.txt"}, {"PELNDX", "c:\\ndx\\"}}, {"d:\\b.txt"}, nullptr, "D:\\B.TXT", "C:\\NDX\\B.X", "C:\\NDX\\PELDRA.CON"},
        {"EnvironmentOnly", {{"PELSRC", "c:\\src\\a.txt"}, {"PELCFG", "my.cfg"}}, {}, nullptr, "C:\\SRC\\A.TXT", "C:\\SRC\\A.X", "C:\\SRC\\MY.CFG"},
        {"LogicalName", {{"ARC", "D:\\ARCHIVE\\"}}, {"arc:list.txt"}, "D:\\ARCHIVE\\LIST.TXT", "D:\\ARCHIVE\\LIST.TXT", "D:\\ARCHIVE\\LIST.X", "D:\\ARCHIVE\\PELDRA.CON"},
        {"LogicalNameOneBackslash", {{"ARC", "D:\\ARCHIVE\\"}}, {"ARC:\\LIST.TXT"}, "D:\\ARCHIVE\\LIST.TXT", "D:\\ARCHIVE\\LIST.TXT", "D:\\ARCHIVE\\LIST.X", "D:\\ARCHIVE\\PELDRA.CON"},
        // No separator is inserted; the name is then cut to 8 characters.
        {"LogicalNameNoSeparator", {{"ARC", "D:\\ARCHIVE"}}, {"ARC:LIST.TXT"}, "D:\\ARCHIVELIST.TXT", "D:\\ARCHIVEL.TXT", "D:\\ARCHIVEL.X", "D:\\PELDRA.CON"},
        {"DriveLetterVariable", {{"D", "e:\\disk"}}, {"d:\\arc\\list.txt"}, "E:\\DISK\\ARC\\LIST.TXT", "E:\\DISK\\ARC\\LIST.TXT", "E:\\DISK\\ARC\\LIST.X", "E:\\DISK\\ARC\\PELDRA.CON"},
        {"UndefinedLogicalName", {}, {"NOSUCH:FILE"}, "NOSUCH:FILE", "NOSUCH:F.IDX", "NOSUCH:F.X", "PELDRA.CON"},
        {"DotAloneIsAnExtension", {}, {"LIST."}, nullptr, "LIST.", "LIST.X", "PELDRA.CON"},
        // Eight substitutions, each adding one A, then the text as it stands.
        {"SelfReference", {{"SELF", "self:a"}}, {"SELF:B"}, "SELF:AAAAAAAAB", "SELF:AAA.IDX", "SELF:AAA.X", "PELDRA.CON"},
        // The cut at 79 drops the last component, so the data file's DOS
        // name comes from the long directory component instead; the index
        // keeps the data file's own name.
        {"LongerThan79", {}, {longLocation}, nullptr, "D:\\ARC\\NNNNNNNN.IDX", "D:\\ARC\\X.X", "D:\\ARC\\PELDRA.CON"},
        {"LongName", {}, {"CATALOGUES.TXT"}, nullptr, "CATALOGU.TXT", "CATALOGU.X", "PELDRA.CON"},
        {"ThreeArguments", {{"PELCFG", "c:\\ignored.cfg"}}, {"a.txt", "b.x", "c.cfg", "extra"}, nullptr, "A.TXT", "B.X", "C.CFG"},
        // clang-format on
    };
    for (const Case& c : cases) {
        unsetManaged();
        for (const auto& [name, value] : c.env) setenv(name, value.c_str(), 1);
        std::vector<const char*> argv{"peldra"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        if (c.expanded) {
            char expanded[80];
            expandLogicalName(expanded, sizeof expanded, argv[1]);
            EXPECT_STREQ(expanded, c.expanded) << c.name;
        }
        std::memset(dataFilePath, 'Z', sizeof dataFilePath);
        std::memset(indexFilePath, 'Z', sizeof indexFilePath);
        std::memset(configFilePath, 'Z', sizeof configFilePath);
        resolveFileLocations(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(dataFilePath, c.data) << c.name;
        EXPECT_EQ(indexFilePath, c.index) << c.name;
        EXPECT_EQ(configFilePath, c.config) << c.name;
    }
}

TEST_F(FileLocations, ExpandsInPlaceWithinCapacity) {
    struct Case {
        const char* name;
        std::string value;  // of ARC
        std::string source;
        std::string expected;
    } cases[] = {
        // clang-format off
        {"Joined", "d:\\archive\\", "arc:\\log\\out.txt", "D:\\ARCHIVE\\LOG\\OUT.TXT"},
        {"RestCutAtTheEnd", std::string(70, 'v') + "\\", "arc:\\" + std::string(30, 'r'), std::string(70, 'V') + "\\" + std::string(8, 'R')},
        {"ValueCut", std::string(100, 'v'), "arc:rest", std::string(79, 'V')},
        {"NoLogicalName", "unused", "c:\\x\\y", "C:\\X\\Y"},
        {"EmptyLogicalName", "unused", ":x", ":X"},
        // clang-format on
    };
    for (const Case& c : cases) {
        setenv("ARC", c.value.c_str(), 1);
        char area[96];
        std::memset(area, 'Z', sizeof area);
        std::memcpy(area, c.source.c_str(), c.source.size() + 1);
        expandLogicalName(area, 80, area);
        EXPECT_EQ(std::string(area), c.expected) << c.name;
        EXPECT_EQ(std::string(area + 80, 16), std::string(16, 'Z')) << c.name;
    }
}

TEST_F(FileLocations, CopyUpperKeepsWithinCapacity) {
    char area[16];
    std::memset(area, 'Z', sizeof area);
    copyUpper(area, 0, "abc");
    EXPECT_EQ(area[0], 'Z');
    copyUpper(area, 1, "abc");
    EXPECT_EQ(area[0], '\0');
    EXPECT_EQ(area[1], 'Z');
    copyUpper(area, 4, "abcdef");
    EXPECT_STREQ(area, "ABC");
    EXPECT_EQ(area[4], 'Z');
    // Only a to z change; bytes above 127 stay as they are.
    copyUpper(area, sizeof area, "az\x80\x81\xE9\xFFmZ@[`{");
    EXPECT_STREQ(area, "AZ\x80\x81\xE9\xFFMZ@[`{");
    std::strcpy(area, "in place");
    copyUpper(area, sizeof area, area);
    EXPECT_STREQ(area, "IN PLACE");
}

TEST_F(FileLocations, SplitsPaths) {
    struct Case {
        const char* name;
        std::string path;
        const char* drive;
        std::string directory;
        const char *base, *extension;
    } cases[] = {
        // clang-format off
        {"Dot", ".", "", ".", "", ""},
        {"DotDot", "..", "", "..", "", ""},
        {"DriveDotDot", "C:..", "C:", "..", "", ""},
        {"TrailingDotDot", "D:\\ARC\\..", "D:", "\\ARC\\..", "", ""},
        {"TrailingDotWithSlash", "ARC/.", "", "ARC/.", "", ""},
        {"NameIsOnlyAnExtension", "ARC\\.X", "", "ARC\\", "", ".X"},
        {"LastDotAndLeadingSpaces", "  C:\\A\\F.TAR.GZ", "C:", "\\A\\", "F.TAR", ".GZ"},
        {"ColonInsideIsOrdinary", "AB:C.TXT", "", "", "AB:C", ".TXT"},
        {"DotInDirectoryOnly", "\\DIR.X\\FILE", "", "\\DIR.X\\", "FILE", ""},
        {"PartsCut", "A:ABCDEFGHIJ.LONGEXT", "A:", "", "ABCDEFGH", ".LON"},
        {"DirectoryCutTo65", "\\" + std::string(68, 'D') + "\\F", "", "\\" + std::string(64, 'D'), "F", ""},
        // clang-format on
    };
    for (const Case& c : cases) {
        char drive[3], directory[66], base[9], extension[5];
        splitPath(c.path.c_str(), drive, directory, base, extension);
        EXPECT_STREQ(drive, c.drive) << c.name;
        EXPECT_EQ(directory, c.directory) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_STREQ(extension, c.extension) << c.name;
    }
}

TEST_F(FileLocations, MergesPathsWithin80Bytes) {
    struct Case {
        const char* name;
        std::string drive, directory, base, extension, expected;
    } cases[] = {
        // clang-format off
        {"AllParts", "D:", "\\ARC", "LIST", ".TXT", "D:\\ARC\\LIST.TXT"},
        {"DirectoryEndsWithSlash", "", "ARC/", "A", "", "ARC/A"},
        {"DriveOnly", "C:", "", "X", "Y", "C:XY"},
        // A 65-character directory that lost its separator in the split:
        // the joined path needs 80 characters and is cut to 79.
        {"FullDirectory", "D:", "\\" + std::string(64, 'A'), "ABCDEFGH", ".TXT", "D:\\" + std::string(64, 'A') + "\\ABCDEFGH.TX"},
        // clang-format on
    };
    for (const Case& c : cases) {
        char area[100];
        std::memset(area, 'Z', sizeof area);
        mergePath(area, c.drive.c_str(), c.directory.c_str(), c.base.c_str(), c.extension.c_str());
        EXPECT_EQ(std::string(area), c.expected) << c.name;
        EXPECT_EQ(std::string(area + 80, 20), std::string(20, 'Z')) << c.name;
    }
}

// Beside each DOS path the host path it stands for: the location as given,
// and the defaults in the data file's host directory (%d in a row).
TEST_F(FileLocations, KeepsTheHostPathOfEachLocation) {
    ScratchDir dir;
    dir.write("my-catalogue-2024.txt", "x");
    dir.write("catalog", "x");
    dir.write("Mixed Case.Txt", "x");
    std::filesystem::create_directory(dir.path("sub"));
    dir.write("sub/FILCAT.IDX", "x");
    dir.write("old-index.file", "x");
    const std::string d = dir.path();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string data, index, config;  // host paths, %d the directory
        std::string dataDos;              // the DOS form, %D the directory upper-cased
    } cases[] = {
        // clang-format off
        {"LongName", {"%d/my-catalogue-2024.txt"}, "%d/my-catalogue-2024.txt", "%d/MY-CATAL.X", "%d/PELDRA.CON", "%D/MY-CATAL.TXT"},
        {"NoExtension", {"%d/catalog"}, "%d/catalog", "%d/CATALOG.X", "%d/PELDRA.CON", "%D/CATALOG.IDX"},
        {"SpacesAndCase", {"%d/Mixed Case.Txt"}, "%d/Mixed Case.Txt", "%d/MIXED CA.X", "%d/PELDRA.CON", "%D/MIXED CA.TXT"},
        {"Directory", {"%d/sub"}, "%d/sub/FILCAT.IDX", "%d/sub/FILCAT.X", "%d/sub/PELDRA.CON", "%D/SUB/FILCAT.IDX"},
        {"IndexAsNamed", {"%d/catalog", "%d/old-index.file", "my colours"}, "%d/catalog", "%d/old-index.file", "%d/my colours.CON", "%D/CATALOG.IDX"},
        {"IndexDirectory", {"%d/catalog", "%d/sub/"}, "%d/catalog", "%d/sub/CATALOG.X", "%d/sub/PELDRA.CON", "%D/CATALOG.IDX"},
        // clang-format on
    };
    auto fill = [&](std::string text) {
        for (const auto& [token, value] :
             {std::pair{std::string("%d"), d}, std::pair{std::string("%D"), dir.dos()}})
            for (size_t at; (at = text.find(token)) != std::string::npos;)
                text.replace(at, 2, value);
        return text;
    };
    auto host = [](const char* dos) {
        char out[platform::hostPathCapacity];
        platform::hostPath(dos, out, sizeof out);
        return std::string(out);
    };
    for (const Case& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(fill(a));
        std::vector<const char*> argv{"peldra"};
        for (const std::string& a : args) argv.push_back(a.c_str());
        resolveFileLocations(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(dataFilePath, fill(c.dataDos)) << c.name;
        EXPECT_EQ(host(dataFilePath), fill(c.data)) << c.name;
        EXPECT_EQ(host(indexFilePath), fill(c.index)) << c.name;
        EXPECT_EQ(host(configFilePath), fill(c.config)) << c.name;
        int code = -1;
        FileErrorKind kind = DataRead;
        EXPECT_TRUE(locationsUsable(&code, &kind)) << c.name << ": " << code;
    }
    platform::forgetHostPaths();
}

// The starts that are refused: which status and which file.
TEST_F(FileLocations, RefusesLocationsThatCannotBeUsed) {
    ScratchDir dir;
    dir.write("cat.txt", "x");
    dir.write("catalogue-a.txt", "x");
    dir.write("catalogue-b.txt", "x");
    dir.write("CATALOGU.X", "an index");  // the default index itself does not count
    dir.write("listing1.txt", "x");
    dir.write("listing12.txt", "x");
    dir.write("list.txt", "x");
    dir.write("list.bak", "x");
    std::filesystem::create_hard_link(dir.path("cat.txt"), dir.path("hard.x"));
    std::filesystem::create_symlink(dir.path("cat.txt"), dir.path("sym.x"));
    const std::string p = dir.path() + "/";
    // Cut at 79 characters, paths in this directory all end in DDDDDDDD.IDX.
    const std::string longDirectory =
        std::string(79 - 1 - dir.path().size() - 4, 'd') + ".idx" + "-and-more";
    std::filesystem::create_directory(dir.path(longDirectory));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;  // 0: usable
        FileErrorKind kind;
    } cases[] = {
        // clang-format off
        {"IndexIsTheData", {p + "cat.txt", p + "cat.txt"}, status::indexIsDataFile, IndexRead},
        {"IndexInAnotherCase", {p + "cat.txt", p + "CAT.TXT"}, status::indexIsDataFile, IndexRead},
        {"HardLink", {p + "cat.txt", p + "hard.x"}, status::indexIsDataFile, IndexRead},
        {"SymbolicLink", {p + "cat.txt", p + "sym.x"}, status::indexIsDataFile, IndexRead},
        {"ConfigIsTheData", {p + "cat.txt", p + "i.x", p + "cat.txt"}, status::configIsReadFile, ConfigRead},
        {"ConfigIsTheIndex", {p + "cat.txt", p + "i.x", p + "i.x"}, status::configIsReadFile, ConfigRead},
        {"SameCutTwice", {p + "catalogue-a.txt"}, status::ambiguousName, IndexRead},
        {"SameCutNamedIndex", {p + "catalogue-a.txt", p + "a.x"}, 0, DataRead},
        {"OneOfThemCut", {p + "listing1.txt"}, status::ambiguousName, IndexRead},
        {"NoneCut", {p + "list.txt"}, 0, DataRead},
        // Two host files behind one DOS path: the cut at 79 characters.
        {"OneDosPathTwoFiles", {p + longDirectory + "/a.txt", p + longDirectory + "/b.txt"}, status::ambiguousName, IndexRead},
        // clang-format on
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"peldra"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        resolveFileLocations(static_cast<int>(argv.size()), argv.data());
        int code = -1;
        FileErrorKind kind = DataRead;
        EXPECT_EQ(locationsUsable(&code, &kind), c.code == 0) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        if (c.code) {
            EXPECT_EQ(kind, c.kind) << c.name;
        }
    }
    platform::forgetHostPaths();
}

// The default index is refused where it would serve another file of the
// data file's directory too: case variants of one name, and the same cut in
// a directory so deep that the cut at 79 characters leaves no file name
// (there the index is named from the data file's own name). An index
// named by the second argument or PELNDX is never refused for this.
TEST_F(FileLocations, RefusesADefaultIndexThatServesTwoFiles) {
    ScratchDir dir;
    const std::string deep = std::string(60, 'l') + "/" + std::string(59, 'm');
    const std::string one = "deep-one/" + deep, cut = "deep-cut/" + deep,
                      twin = "deep-pair/" + deep;
    for (const std::string& folder : {std::string("pair"), std::string("single"), one, cut, twin})
        std::filesystem::create_directories(dir.path(folder));
    dir.write("pair/cat.txt", "x");
    dir.write("pair/CAT.TXT", "x");
    dir.write("single/Cat.txt", "x");
    dir.write(one + "/one.txt", "x");
    dir.write(one + "/two.txt", "x");
    dir.write(cut + "/catalogue-a.txt", "x");
    dir.write(cut + "/catalogue-b.txt", "x");
    dir.write(twin + "/cat.txt", "x");
    dir.write(twin + "/CAT.TXT", "x");
    const std::string p = dir.path() + "/";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string pelndx;  // empty: unset
        bool usable;
        std::string index;  // the index file's host path when usable
    } cases[] = {
        // clang-format off
        {"CaseVariants", {p + "pair/cat.txt"}, "", false, ""},
        {"CaseVariantsTheOther", {p + "pair/CAT.TXT"}, "", false, ""},
        {"CaseVariantsInAThirdCase", {p + "pair/Cat.Txt"}, "", false, ""},
        {"CaseVariantsIndexArgument", {p + "pair/cat.txt", p + "pair/lower.x"}, "", true, p + "pair/lower.x"},
        {"CaseVariantsPelndx", {p + "pair/CAT.TXT"}, p + "pair/upper.x", true, p + "pair/upper.x"},
        // The one file, named in another case than on disk.
        {"OneFileOnly", {p + "single/CAT.TXT"}, "", true, p + "single/CAT.X"},
        {"DeepFolder", {p + one + "/two.txt"}, "", true, p + one + "/TWO.X"},
        {"DeepFolderSameCut", {p + cut + "/catalogue-a.txt"}, "", false, ""},
        {"DeepFolderCaseVariants", {p + twin + "/CAT.TXT"}, "", false, ""},
        {"DeepFolderIndexArgument", {p + cut + "/catalogue-b.txt", p + cut + "/b.x"}, "", true, p + cut + "/b.x"},
        // clang-format on
    };
    for (const Case& c : cases) {
        unsetManaged();
        if (!c.pelndx.empty()) setenv("PELNDX", c.pelndx.c_str(), 1);
        std::vector<const char*> argv{"peldra"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        resolveFileLocations(static_cast<int>(argv.size()), argv.data());
        int code = -1;
        FileErrorKind kind = DataRead;
        EXPECT_EQ(locationsUsable(&code, &kind), c.usable) << c.name;
        // The script modes, which leave the configuration file out, alike.
        int scriptCode = -1;
        EXPECT_EQ(namesUnambiguous(&scriptCode, &kind, false), c.usable) << c.name;
        if (c.usable) {
            char host[platform::hostPathCapacity];
            platform::hostPath(indexFilePath, host, sizeof host);
            EXPECT_EQ(host, c.index) << c.name;
        } else {
            EXPECT_EQ(code, status::ambiguousName) << c.name;
            EXPECT_EQ(scriptCode, status::ambiguousName) << c.name;
            EXPECT_EQ(kind, IndexRead) << c.name;
        }
    }
    platform::forgetHostPaths();
}

// The cache variables as the process had them, put back after each test.
class CacheLocation : public FileLocations {
protected:
    void SetUp() override {
        FileLocations::SetUp();
        for (int n = 0; n < 2; ++n) {
            const char* value = std::getenv(names_[n]);
            saved_[n] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        platform::faults::clear();
    }
    void TearDown() override {
        platform::faults::clear();
        for (int n = 0; n < 2; ++n)
            saved_[n] ? setenv(names_[n], saved_[n]->c_str(), 1) : unsetenv(names_[n]);
        platform::forgetHostPaths();
        FileLocations::TearDown();
    }
    static void setCache(const char* xdg, const char* home) {
        xdg ? setenv("XDG_CACHE_HOME", xdg, 1) : unsetenv("XDG_CACHE_HOME");
        home ? setenv("HOME", home, 1) : unsetenv("HOME");
    }
    static std::string cachePath(const std::string& data) {
        char out[platform::hostPathCapacity];
        return cacheIndexPath(data.c_str(), out, sizeof out) ? out : "(none)";
    }

    const char* const names_[2] = {"XDG_CACHE_HOME", "HOME"};
    std::optional<std::string> saved_[2];
};

// Where the index of a catalogue that cannot have it beside it is kept: one
// file per catalogue path, the same in every run and build, a valid name
// for any path.
TEST_F(CacheLocation, NamesOneFilePerCataloguePath) {
    const std::string name = "files.txt-750ce8a55b22cc72.x";  // the hash of /media/cd/files.txt
    struct Case {
        const char* name;
        const char* xdg;   // null: unset
        const char* home;  // null: unset
        std::string path;
    } cases[] = {
        {"XdgCacheHome", "/x/cache", "/home/u", "/x/cache/peldra/" + name},
        {"XdgCacheHomeEndingInASlash", "/x/cache/", nullptr, "/x/cache/peldra/" + name},
        {"HomeWithoutXdg", nullptr, "/home/u", "/home/u/.cache/peldra/" + name},
        {"EmptyXdg", "", "/home/u", "/home/u/.cache/peldra/" + name},
        {"RelativeXdgIsIgnored", "cache", "/home/u", "/home/u/.cache/peldra/" + name},
        {"NeitherSet", nullptr, nullptr, "(none)"},
        {"EmptyHome", nullptr, "", "(none)"},
        {"RelativeHome", nullptr, "u", "(none)"},
    };
    for (const Case& c : cases) {
        setCache(c.xdg, c.home);
        EXPECT_EQ(cachePath("/media/cd/files.txt"), c.path) << c.name;
    }

    setCache("/c", nullptr);
    // The same name in two folders, and paths that differ only in case or
    // beyond what the name keeps of them.
    const std::string longName = std::string(300, 'n') + ".txt";
    const std::string longFolder = "/" + std::string(3700, 'f');
    const std::string paths[] = {"/media/cd/files.txt", "/media/dvd/files.txt",
                                 "/media/cd/FILES.TXT", longFolder + "/" + longName,
                                 longFolder + "/" + longName + "2"};
    std::vector<std::string> made;
    for (const std::string& path : paths) {
        std::string cache = cachePath(path);
        ASSERT_EQ(cache.rfind("/c/peldra/", 0), 0u) << cache;
        std::string file = cache.substr(std::strlen("/c/peldra/"));
        EXPECT_LT(file.size(), 255u) << path.size();
        EXPECT_EQ(file.find('/'), std::string::npos);
        EXPECT_EQ(cachePath(path), cache) << "stable";
        for (const std::string& other : made) EXPECT_NE(cache, other) << path.substr(0, 40);
        made.push_back(cache);
    }
    EXPECT_EQ(made[3].substr(10, 200), std::string(200, 'n')) << "the readable name, cut";
    // Cut at 200 bytes, a name never ends inside a UTF-8 sequence.
    EXPECT_EQ(cachePath("/" + std::string(199, 'a') + "\xc3\xa9.txt").substr(10, 200),
              std::string(199, 'a') + "-");
    char small[20];
    EXPECT_FALSE(cacheIndexPath("/media/cd/files.txt", small, sizeof small));
}

// Only the default index of a folder that cannot be written moves; the
// cache's folders are made and the program shows the cache path.
TEST_F(CacheLocation, MovesOnlyTheDefaultIndexOfAReadOnlyFolder) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path("cd"));
    dir.write("cd/files.txt", "x");
    const std::string data = dir.path("cd/files.txt");
    const std::string cache = dir.path("cache");
    namespace faults = platform::faults;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* pelndx;
        bool readOnly;  // the folder answers that it cannot be written
        bool cacheSet;
        bool moves;
    } cases[] = {
        {"DefaultInAReadOnlyFolder", {data}, nullptr, true, true, true},
        {"DefaultInAWritableFolder", {data}, nullptr, false, true, false},
        {"NoCache", {data}, nullptr, true, false, false},
        {"NamedByArgument", {data, dir.path("cd/named.x")}, nullptr, true, true, false},
        {"NamedFolderByArgument", {data, dir.path("cd")}, nullptr, true, true, false},
        {"NamedByPelndx", {data}, "named.x", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cache);
        unsetManaged();
        if (c.pelndx) setenv("PELNDX", c.pelndx, 1);
        setCache(c.cacheSet ? cache.c_str() : nullptr, nullptr);
        std::vector<const char*> argv{"peldra"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        resolveFileLocations(static_cast<int>(argv.size()), argv.data());
        const std::string before = indexFilePath;
        if (c.readOnly) faults::arm(faults::Kind::ReadOnlyFolder, 1, 0, true);
        EXPECT_EQ(moveIndexToCache(), c.moves);
        EXPECT_EQ(indexInCache, c.moves);
        EXPECT_FALSE(moveIndexToCache()) << "once";
        faults::clear();
        char host[platform::hostPathCapacity];
        platform::hostPath(indexFilePath, host, sizeof host);
        if (!c.moves) {
            EXPECT_EQ(indexFilePath, before);
            EXPECT_FALSE(std::filesystem::exists(cache));
            continue;
        }
        const std::string expected = cachePath(std::filesystem::canonical(data).string());
        EXPECT_EQ(host, expected);
        char upper[pathCapacity];
        copyUpper(upper, sizeof upper, expected.c_str());
        EXPECT_STREQ(indexFilePath, upper);
        EXPECT_TRUE(std::filesystem::is_directory(cache + "/peldra"));
        EXPECT_EQ(
            std::filesystem::status(cache + "/peldra").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
        EXPECT_FALSE(isReadFile(dir.path("cd/FILES.X").c_str()));
        EXPECT_TRUE(isReadFile(expected.c_str()));
    }
}

}  // namespace
