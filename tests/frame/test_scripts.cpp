// The script modes against the interactive program: --find gives the lines
// that Find and Next stop at, in their order and in the log's layout; --list
// the directory list; --files one directory's files; --tsv the fields of
// each entry on one line; the index is reused or built as at start-up; the
// exit statuses; and nothing is shown on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/index.h"
#include "frame/exits.h"
#include "frame/script_run.h"
#include "frame/scripts.h"
#include "ui/scenario.h"

namespace {

namespace headless = platform::headless;
using scenario::line;
using scenario::waitedForKey;

// A catalogue of many directories: runs of one name apart from each other,
// quoted fields, CR LF line ends, and words that Find looks for.
std::string generatedCatalogue(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    const std::vector<std::string> areas = {"GAMES", "UTIL", "COMM", "DEMO", "TEXT"};
    const std::vector<std::string> words = {"mouse", "Readme", "editor", "disk", "MOUSE",
                                            "tool",  "fast",   "screen", "read", "game"};
    std::string text;
    for (int d = 0; d < 150; ++d) {
        std::string directory = pick(areas) + "/" + std::to_string(random() % 60);
        int files = static_cast<int>(random() % 12);
        for (int f = 0; f < files; ++f) {
            std::string name = "F" + std::to_string(random() % 100000) + ".ZIP";
            std::string date = std::to_string(85 + random() % 15) + "0" +
                               std::to_string(1 + random() % 9) + "1" +
                               std::to_string(random() % 10);
            std::string description = pick(words) + " " + pick(words);
            if (random() % 4 == 0) description = "\"" + description + ", " + pick(words) + "\"";
            text += directory + ",," + name + ",," + std::to_string(random() % 99999) + ",B," +
                    date + "," + description + "\r\n";
        }
    }
    return text;
}

class Scripts : public scenario::Scenario {
protected:
    void TearDown() override {
        screenless = false;
        resetScriptOptions();
        Scenario::TearDown();
    }

    // The program as started with these options and the data and index
    // file; the output into a file read back, or into the stream given.
    ScriptRun script(const std::vector<std::string>& options, bool withFiles = true,
                     std::FILE* into = nullptr) {
        release();
        std::vector<std::string> files;
        if (withFiles) files = {data, index};
        ScriptRun result = runScriptAsMain(options, files, into);
        screenless = false;
        release();
        return result;
    }

    // What the interactive program writes to the log for every match of
    // text: F5, then F7 and F6 (answering yes to going on) until "Search
    // string not found"; LF line ends.
    std::string interactiveFind(const std::string& text, const std::string& select = "") {
        release();
        headless::reset();
        if (!select.empty()) {
            keys({keys::F2});
            type(select);
            keys({keys::Enter});
        }
        keys({keys::F5});
        type(text);
        keys({keys::Enter});
        EXPECT_EQ(run(), waitedForKey);
        std::string log;
        if (onFileList()) {
            const std::string logPath = dir.path("FOUND.LOG");
            std::filesystem::remove(logPath);
            keys({keys::F7});
            type(logPath);
            keys({keys::Enter});
            for (int guard = 0; guard < 10000; ++guard) {
                EXPECT_EQ(resume(runFileListScreen), waitedForKey);
                keys({keys::F6});
                EXPECT_EQ(resume(runFileListScreen), waitedForKey);
                if (messageRow() == "Search remaining directories (N/Y)?") {
                    keys({keys::F6, 'y'});
                    EXPECT_EQ(resume(runFileListScreen), waitedForKey);
                }
                if (messageRow() == "Search string not found") break;
                keys({keys::F7});
            }
            keys({keys::F8});
            EXPECT_EQ(resume(runFileListScreen), waitedForKey);
            EXPECT_EQ(messageRow(), "Log file closed");
            log = dir.read("FOUND.LOG");
            for (size_t at; (at = log.find("\r\n")) != std::string::npos;) log.erase(at, 1);
        }
        release();
        headless::reset();
        return log;
    }

    void compareWithFind(const char* catalogue) {
        struct Case {
            const char* text;
            const char* select;
        } cases[] = {{"readme", ""}, {"MOUSE", ""}, {"mouse", "95"},
                     {"e, r", ""},   {"xyzzy", ""}, {"read", "9"}};
        for (const Case& c : cases) {
            std::string expected = interactiveFind(c.text, c.select);
            if (std::string(c.text) != "xyzzy") {
                EXPECT_NE(expected, "") << catalogue << c.text;
            }
            std::vector<std::string> options = {"--find", c.text};
            if (c.select[0]) options.insert(options.end(), {"--select", c.select});
            ScriptRun found = script(options);
            EXPECT_EQ(found.out, expected) << catalogue << " " << c.text << " " << c.select;
            EXPECT_EQ(found.status, expected.empty() ? 1 : 0) << catalogue << " " << c.text;
            EXPECT_EQ(found.err, "") << catalogue << " " << c.text;
        }
    }
};

TEST_F(Scripts, FindGivesWhatFindAndNextStopAt) {
    // The bundled sample, two levels above this file.
    std::filesystem::path sample =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
        "data/sample.txt";
    std::ifstream in(sample, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    writeCatalogue(text);
    compareWithFind("sample");
    writeCatalogue(generatedCatalogue(15));
    compareWithFind("generated");
}

// --find reads a directory that may match line by line and parses only the
// lines whose bytes can hold the text: the same lines come out where the
// text is cut by quotes or a carriage return, stands in a quoted field with
// a comma, in a long line's second piece, where a directory's fields are
// quoted otherwise in the same run, and where another directory's line
// ends the run before the index's count.
TEST_F(Scripts, FindPassesOverLinesThatCannotHoldTheText) {
    const std::string longText = std::string(240, 'x') + " mouse and readme";
    const std::string catalogue =
        "GAMES,,A.ZIP,,1,B,930101,plain file\r\n"
        "GAMES,,B.ZIP,,1,B,930102,\"R\"\"EAD\"\"ME first\"\r\n"
        "\"GAMES\",,C.ZIP,,1,B,930103,mouse driver\r\n"
        "GAMES,,D.ZIP,,1,B,930104,no match here\r\n"
        "GAMES,,MOUSE.ZIP,,1,B,930105,the name holds it\r\n"
        "UTIL,,E.ZIP,,1,B,930106,another directory\r\n"
        "GAMES,,F.ZIP,,1,B,950101,readme after the run was broken\r\n"
        "GAMES,,G.ZIP,,1,B,950102,\"the, read me\"\r\n"
        "GAMES,,H.ZIP,,1,B,960101," +
        longText +
        "\r\n"
        "GAMES,,I.ZIP,,1,B,970101,MOU\rSE and rea\"d\"me\r\n"
        "GAMES,,J.ZIP,,1,B,980101,nothing\r\n"
        "GAMES,,K.ZIP,,1,readme,990101,the type holds it\r\n";
    writeCatalogue(catalogue);
    compareWithFind("crafted");
    // The first record told to hold two lines more than its run.
    setIndexCount(0, 7);
    compareWithFind("crafted, a count past its run");
}

// --find's text comes in the locale's character set and is looked for in
// the catalogue's, as F5 receives it typed there.
TEST_F(Scripts, FindTextInTheLocalesCharacterSet) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "Menu du caf\xC3\xA9") +
                   line("BETA", "B.ZIP", "1", "B", "930101", "\xC3\x84RZTE") +
                   line("GAMMA", "G.ZIP", "1", "B", "930101", "K\xC4\xB0SS ME") +
                   line("ECHO", "E.ZIP", "1", "B", "930101", "Caf\x82 in code page 437") +
                   line("ECHO", "F.ZIP", "1", "B", "930101", "\x8ERZTE"));
    std::string e46, e47;
    for (int i = 0; i < 46; ++i) e46 += "\xC3\xA9";
    e47 = e46 + "\xC3\xA9";
    struct Case {
        const char* name;
        const char* locale;
        CharsetChoice charset;
        std::string text;
        const char* typed;  // F5's text; null: none to compare with
        int status;
        const char* error;  // the start of standard error
    } cases[] = {
        // clang-format off
        {"Utf8TwoByteLetter", "C.UTF-8", CharsetChoice::Utf8, "CAF\xC3\x89", "CAF\xC3\x89", 0, ""},
        {"Utf8FoldingToAscii", "C.UTF-8", CharsetChoice::Utf8, "kiss", "kiss", 0, ""},
        {"Utf8LowerCaseText", "C.UTF-8", CharsetChoice::Utf8, "\xC3\xA4rzte", "\xC3\xA4rzte", 0, ""},
        {"Cp437FromUtf8", "C.UTF-8", CharsetChoice::Cp437, "caf\xC3\xA9", "caf\x82", 0, ""},
        {"Cp437CapitalFromUtf8", "C.UTF-8", CharsetChoice::Cp437, "\xC3\x84rzte", "\x8Erzte", 0, ""},
        {"Cp437WithoutTheCharacter", "C.UTF-8", CharsetChoice::Cp437, "\xE6\x97\xA5", nullptr, 1, ""},
        {"Cp437FortySixCharacters", "C.UTF-8", CharsetChoice::Cp437, e46, nullptr, 1, ""},
        {"Utf8FortySixCharactersTooManyBytes", "C.UTF-8", CharsetChoice::Utf8, e46, nullptr, 2, "peldra: --find: the search text is longer than 46 bytes"},
        {"FortySevenCharacters", "C.UTF-8", CharsetChoice::Cp437, e47, nullptr, 2, "peldra: --find: the search text is longer than 46 characters"},
        {"NotUtf8", "C.UTF-8", CharsetChoice::Utf8, "caf\xE9", nullptr, 2, "peldra: --find: the search text is not UTF-8"},
        {"OtherLocaleBytesAsGivenCp437", "C", CharsetChoice::Cp437, "caf\x82", "caf\x82", 0, ""},
        {"OtherLocaleUtf8BytesInCp437", "C", CharsetChoice::Cp437, "caf\xC3\xA9", "caf\xC3\xA9", 0, ""},
        {"OtherLocaleBytesAsGivenUtf8", "C", CharsetChoice::Utf8, "CAF\xC3\x89", "CAF\xC3\x89", 0, ""},
        {"OtherLocaleMalformedByte", "C", CharsetChoice::Utf8, "caf\xE9", nullptr, 1, ""},
        // clang-format on
    };
    const char* savedLocale = std::getenv("LC_ALL");
    const std::string saved = savedLocale ? savedLocale : "";
    for (const Case& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        const char* option =
            c.charset == CharsetChoice::Utf8 ? "--charset=utf-8" : "--charset=cp437";
        ScriptRun r = script({option, "--find", c.text});
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << c.name << ": " << r.err;
        if (c.error[0] == 0) {
            EXPECT_EQ(r.err, "") << c.name;
        }
        if (c.status != 0) {
            EXPECT_EQ(r.out, "") << c.name;
        }
        if (c.typed) {
            charsetChoice = c.charset;
            std::string expected = interactiveFind(c.typed);
            charsetChoice = CharsetChoice::Auto;
            EXPECT_EQ(r.out, expected) << c.name;
            EXPECT_EQ(expected.empty(), c.status == 1) << c.name;
        }
    }
    if (savedLocale)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST_F(Scripts, ListGivesTheDirectoryList) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "a") +
                   line("ALPHA", "B.ZIP", "1", "B", "950101", "b") +
                   line("BETA", "C.ZIP", "1", "B", "910101", "c") +
                   line("ALPHA", "D.ZIP", "1", "B", "920101", "d"));
    EXPECT_EQ(script({"--list"}).out, "ALPHA\t950101\t2\nBETA\t910101\t1\nALPHA\t920101\t1\n");
    EXPECT_EQ(script({"--list", "--select", "92"}).out, "ALPHA\t950101\t2\nALPHA\t920101\t1\n");
    EXPECT_EQ(script({"--select=99", "--list"}).out, "");
    EXPECT_EQ(script({"--list", "--select=99"}).status, 0);
}

// The list's fields are separated by tabs: a TAB inside a field (a name or
// a date) is written as \t, a CR (which only an index file can bring) as \r.
TEST_F(Scripts, ListFieldsKeepTabsAndCarriageReturnsVisible) {
    writeCatalogue(line("TAB\tDIR", "A.ZIP", "1", "B", "93\t0101", "a") +
                   line("CROSS", "B.ZIP", "1", "B", "950101", "b"));
    EXPECT_EQ(script({"--list"}).out, "TAB\\tDIR\t93\\t010\t1\nCROSS\t950101\t1\n");
    std::string bytes = dir.read("CAT.X");
    size_t at = bytes.find("CROSS");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = '\r';
    dir.write("CAT.X", bytes);
    EXPECT_EQ(script({"--list"}).out, "TAB\\tDIR\t93\\t010\t1\nCR\\rSS\t950101\t1\n");
}

// --tsv: one line per entry, the fields as parsed (the extra field left
// out), nothing padded; --list is the same with or without it.
TEST_F(Scripts, TsvWritesOneLinePerEntry) {
    writeCatalogue("ALPHA,,A.ZIP,XY,12,B,930101,Readme first\n" +
                   line("BETA", "B.ZIP", "3", "", "950101", "other readme") +
                   line("ALPHA", "C.ZIP", "7", "A", "960101", "c"));
    const std::string alpha = "ALPHA\tA.ZIP\t12\tB\t930101\tReadme first\n";
    const std::string beta = "BETA\tB.ZIP\t3\t\t950101\tother readme\n";
    const std::string alphaC = "ALPHA\tC.ZIP\t7\tA\t960101\tc\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {"Find", {"--find", "readme", "--tsv"}, alpha + beta},
        {"FindSelected", {"--tsv", "--find=readme", "--select", "95"}, beta},
        {"List", {"--list", "--tsv"}, "ALPHA\t930101\t1\nBETA\t950101\t1\nALPHA\t960101\t1\n"},
        {"Files", {"--files", "alpha", "--tsv"}, alpha + alphaC},
        {"FilesSelected", {"--tsv", "--files", "ALPHA", "--select=96"}, alphaC},
    };
    for (const Case& c : cases) {
        ScriptRun r = script(c.options);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// A TAB in any field is written as \t; a CR or an LF, which a catalogue
// line cannot hold but a directory name of a patched index can, as \r and
// \n, in every mode that writes tab-separated lines.
TEST_F(Scripts, TsvFieldsKeepTabsAndLineEndsVisible) {
    writeCatalogue(line("TAB\tDIR", "A\tB.ZIP", "1\t2", "\t", "93\t010", "read\tme") +
                   line("CROSS", "B.ZIP", "1", "B", "950101", "b") +
                   line("LFDIR", "C.ZIP", "1", "B", "960101", "c"));
    const std::string tabbed = "TAB\\tDIR\tA\\tB.ZIP\t1\\t2\t\\t\t93\\t010\tread\\tme\n";
    const std::string list = "TAB\\tDIR\t93\\t010\t1\nCROSS\t950101\t1\nLFDIR\t960101\t1\n";
    const std::string patchedList =
        "TAB\\tDIR\t93\\t010\t1\nCR\\rSS\t950101\t1\nL\\nDIR\t960101\t1\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out, patchedOut;
    } cases[] = {
        {"Find", {"--find", "read", "--tsv"}, tabbed, tabbed},
        {"Files", {"--files", "tab\tdir", "--tsv"}, tabbed, tabbed},
        {"List", {"--list"}, list, patchedList},
        {"ListTsv", {"--list", "--tsv"}, list, patchedList},
    };
    const std::string built = dir.read("CAT.X");
    std::string patched = built;
    for (auto [name, at, byte] : {std::tuple{"CROSS", 2, '\r'}, {"LFDIR", 1, '\n'}}) {
        size_t found = patched.find(name);
        ASSERT_NE(found, std::string::npos) << name;
        patched[found + at] = byte;
    }
    for (const Case& c : cases) {
        dir.write("CAT.X", built);
        EXPECT_EQ(script(c.options).out, c.out) << c.name;
        dir.write("CAT.X", patched);
        EXPECT_EQ(script(c.options).out, c.patchedOut) << c.name;
    }
}

// --files: the files of every run of the name, as the directory list shows
// it with A-Z in either case, in the log's layout, under the selection; a
// name no directory has, or a directory none of whose files is selected, is
// said on standard error with status 1.
TEST_F(Scripts, FilesGivesOneDirectorysFiles) {
    writeCatalogue(line("GAMES", "A.ZIP", "1", "B", "930101", "a") +
                   line("UTIL", "B.ZIP", "1", "B", "950101", "b") +
                   line("GAMES", "C.ZIP", "22", "", "960101", "c") +
                   line("GAMES/CARDS", "D.ZIP", "1", "B", "930101", "d") +
                   line("MiXed", "E.ZIP", "1", "B", "930101", "e"));
    auto entry = [](const std::string& directory, const std::string& name, const std::string& size,
                    const std::string& type, const std::string& date) {
        return directory + "\n" +
               scenario::fileLine(name, size, type, date, std::string(1, name[0] + 32)) + "\n\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int status;
        std::string out;
        const char* error;
    } cases[] = {
        // clang-format off
        {"TwoRuns", {"--files", "GAMES"}, 0, entry("GAMES", "A.ZIP", "1", "B", "930101") + entry("GAMES", "C.ZIP", "22", "", "960101"), ""},
        {"AnotherCase", {"--files=gAmEs/cards"}, 0, entry("GAMES/CARDS", "D.ZIP", "1", "B", "930101"), ""},
        {"MixedCaseName", {"--files", "MIXED"}, 0, entry("MiXed", "E.ZIP", "1", "B", "930101"), ""},
        {"Selected", {"--files", "games", "--select", "95"}, 0, entry("GAMES", "C.ZIP", "22", "", "960101"), ""},
        {"NoneSelected", {"--select=96", "--files", "Util"}, 1, "", "peldra: Util: No files selected\n"},
        {"OnlyTheNamesStart", {"--files", "GAME"}, 1, "", "peldra: GAME: Directory not found\n"},
        {"NoSuchDirectory", {"--files", "GAMES/CARDS/X", "--tsv"}, 1, "", "peldra: GAMES/CARDS/X: Directory not found\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        ScriptRun r = script(c.options);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.error) << c.name;
    }
}

// A catalogue that changes while a mode runs (here at the first write, as a
// slow reader would see it) is not read on: the second run of the name is
// "Data file has changed", status 2, after what was written before.
TEST_F(Scripts, ACatalogueChangedWhileWriting) {
    writeCatalogue(line("GAMES", "A.ZIP", "1", "B", "930101", "readme") +
                   line("UTIL", "B.ZIP", "1", "B", "950101", "b") +
                   line("GAMES", "C.ZIP", "1", "B", "960101", "readme"));
    struct Sink {
        std::string written;
        std::filesystem::path data;
    };
    cookie_io_functions_t io = {};
    io.write = [](void* cookie, const char* bytes, size_t size) -> ssize_t {
        auto* sink = static_cast<Sink*>(cookie);
        if (sink->written.empty())
            std::filesystem::last_write_time(
                sink->data, std::filesystem::last_write_time(sink->data) + std::chrono::hours(1));
        sink->written.append(bytes, size);
        return static_cast<ssize_t>(size);
    };
    const std::string first =
        "GAMES\n" + scenario::fileLine("A.ZIP", "1", "B", "930101", "readme") + "\n\n";
    const std::string firstTsv = "GAMES\tA.ZIP\t1\tB\t930101\treadme\n";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {"Files", {"--files", "games"}, first},
        {"FilesTsv", {"--files", "games", "--tsv"}, firstTsv},
        {"Find", {"--find", "readme"}, first},
        {"FindTsv", {"--find", "readme", "--tsv"}, firstTsv},
    };
    const std::string catalogue = dir.read("cat.txt");
    for (const Case& c : cases) {
        writeCatalogue(catalogue);
        Sink sink{"", data};
        std::FILE* out = fopencookie(&sink, "w", io);
        ASSERT_NE(out, nullptr);
        std::setvbuf(out, nullptr, _IONBF, 0);
        ScriptRun r = script(c.options, true, out);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(sink.written, c.out) << c.name;
        EXPECT_NE(r.err.find("\npeldra: Data file has changed: restart to rebuild the index\n"),
                  std::string::npos)
            << c.name << ": " << r.err;
    }
}

// A write to the output that fails is an error; a reader that went away (a
// closed pipe, with SIGPIPE ignored as the script modes have it) ends the
// mode without a word, with the status of an error.
TEST_F(Scripts, AFailedOrClosedOutput) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "Readme"));
    auto closedPipe = [] {
        int ends[2];
        if (pipe(ends) != 0) return static_cast<std::FILE*>(nullptr);
        close(ends[0]);
        return fdopen(ends[1], "w");
    };
    auto full = [] { return std::fopen("/dev/full", "w"); };
    struct Case {
        const char* name;
        std::FILE* (*open)();
        const char* error;
    } cases[] = {
        {"ClosedPipe", closedPipe, ""},
        {"FullDevice", full, "peldra: Error writing standard output\n"},
    };
    auto* saved = std::signal(SIGPIPE, SIG_IGN);
    const struct {
        std::vector<std::string> options;
        int status;
    } modes[] = {{{"--list"}, 1}, {{"--find", "readme"}, 2}, {{"--files", "alpha", "--tsv"}, 2}};
    for (const Case& c : cases) {
        for (const auto& m : modes) {
            std::FILE* out = c.open();
            ASSERT_NE(out, nullptr) << c.name;
            ScriptRun r = script(m.options, true, out);
            EXPECT_EQ(r.status, m.status) << c.name << m.options[0];
            EXPECT_EQ(r.err, c.error) << c.name << m.options[0];
        }
    }
    std::signal(SIGPIPE, saved);
}

// Paths and arguments in the reports: control bytes as \xHH, the C1 bytes
// too unless they belong to a well-formed UTF-8 sequence other than the
// forms of U+0080-U+009F; what does not fit is cut before a whole piece.
TEST(VisibleText, ControlBytesAreEscaped) {
    struct Case {
        const char* name;
        const char* text;
        const char* visible;
        size_t capacity;
    } cases[] = {
        // clang-format off
        {"Plain", "dir/file.txt", "dir/file.txt", 64},
        {"C0AndDel", "a\x1b[31m\x7f\t", "a\\x1b[31m\\x7f\\x09", 64},
        {"LoneC1", "a\x9b" "b\x85", "a\\x9bb\\x85", 64},
        {"Utf8Accent", "caf\xc3\xa9.txt", "caf\xc3\xa9.txt", 64},
        {"Utf8WithC1Continuations", "\xe2\x80\x99s \xf0\x9f\x98\x80", "\xe2\x80\x99s \xf0\x9f\x98\x80", 64},
        {"Utf8FormOfC1", "\xc2\x9b" "1m \xc2\xa0", "\\xc2\\x9b1m \xc2\xa0", 64},
        {"TruncatedSequence", "\xe2\x80", "\xe2\\x80", 64},
        {"Overlong", "\xc0\x80\xe0\x80\x80", "\xc0\\x80\xe0\\x80\\x80", 64},
        {"Surrogate", "\xed\xa0\x80", "\xed\xa0\\x80", 64},
        {"BeyondU10FFFF", "\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80", 64},
        {"Latin1", "\xe9t\xe9", "\xe9t\xe9", 64},
        {"CutBeforeASequence", "a\xc3\xa9", "a", 3},
        {"CutBeforeAnEscape", "ab\x1b", "ab", 6},
        {"SequenceThatFits", "a\xc3\xa9", "a\xc3\xa9", 4},
        // clang-format on
    };
    for (const Case& c : cases) {
        char buffer[64] = "";
        appendVisible(buffer, c.capacity, c.text);
        EXPECT_STREQ(buffer, c.visible) << c.name;
    }
}

// With a valid index, --find first takes its pass over the whole data file
// and, when that finds no place for the text, reads none of the index's
// records: for every text it gives what it gives after building the index
// (every directory then looked at), in both character sets, and leaves the
// index as it was. Matches at the file's ends, with a carriage return or
// quotes inside, across a comma, and through a case outside ASCII.
TEST_F(Scripts, FindWithAValidIndexGivesWhatItGivesAfterABuild) {
    const std::string catalogue =
        line("FIRST", "A.ZIP", "1", "B", "930101", "firstword") + generatedCatalogue(7) +
        line("MODEM", "M.ZIP", "2", "B", "940101", "mo\rdem") +
        line("QUOTED", "Q.ZIP", "3", "B", "940101", "\"spl\"it\"word\"") +
        line("CASES", "K.ZIP", "4", "B", "950101", "\u212Aiss stra\u017F\u017Fe") +
        "LAST,,L.ZIP,,5,B,960101,lastword";
    writeCatalogue(catalogue);
    const char* texts[] = {"firstword", "lastword", "modem",   "splitword", "readme", "MOUSE",
                           "e, r",      "kiss",     "strasse", "xyzzy",     "zq",     "a\"b"};
    for (const char* charset : {"--charset=cp437", "--charset=utf-8"}) {
        for (const char* text : texts) {
            std::filesystem::remove(index);
            ScriptRun built = script({charset, "--find", text});
            const std::string indexBefore = dir.read("CAT.X");
            ScriptRun again = script({charset, "--find", text});
            EXPECT_EQ(again.out, built.out) << charset << " " << text;
            EXPECT_EQ(again.status, built.status) << charset << " " << text;
            EXPECT_EQ(again.err, built.err) << charset << " " << text;
            EXPECT_EQ(dir.read("CAT.X"), indexBefore) << charset << " " << text;
        }
    }
    // The texts found, so that the comparison is not of nothing with nothing.
    for (const char* text : {"firstword", "lastword", "modem", "splitword"})
        EXPECT_EQ(script({"--charset=cp437", "--find", text}).status, 0) << text;
    for (const char* text : {"kiss", "strasse"})
        EXPECT_EQ(script({"--charset=utf-8", "--find", text}).status, 0) << text;
    EXPECT_EQ(script({"--charset=cp437", "--find", "strasse"}).status, 1);
}

TEST_F(Scripts, TheIndexIsReusedOrBuiltAsAtStartUp) {
    const std::string catalogue = line("ALPHA", "A.ZIP", "1", "B", "930101", "Readme") +
                                  line("BETA", "C.ZIP", "1", "B", "910101", "c");
    const std::string found =
        "ALPHA\n" + scenario::fileLine("A.ZIP", "1", "B", "930101", "Readme") + "\n\n";
    writeCatalogue(catalogue);
    const std::string built = dir.read("CAT.X");
    struct Case {
        const char* name;
        bool writeIndex;
        std::string index;  // before the run
        bool indexWritable;
        int listStatus, findStatus;
        std::string indexAfter;  // empty: as before
        const char* error;
    } cases[] = {
        // clang-format off
        {"Reused", true, built, true, 0, 0, "", ""},
        {"Missing", false, "", true, 0, 0, built, ""},
        {"OfAnOlderCatalogue", true, built.substr(0, 12) + "\x01\x02\x03\x04" + built.substr(16), true, 0, 0, built, ""},
        {"LeftByAnInterruptedBuild", true, std::string(16, '\0') + built.substr(16), true, 0, 0, built, ""},
        {"StoppedBeforeItsRecords", true, std::string(16, '\0'), true, 0, 0, built, ""},
        {"NotAnIndex", true, "some other file's text", true, 1, 2, "", "peldra: Error reading index file "},
        // Files that only look like an unfinished index are not written over.
        {"EmptyFile", true, "", true, 1, 2, "", "peldra: Error reading index file "},
        {"ZerosThenOtherText", true, std::string(16, '\0') + "precious\n", true, 1, 2, "", "peldra: Error reading index file "},
        {"ZerosOfARecordsLength", true, std::string(16 + 2 * 38, '\0'), true, 1, 2, "", "peldra: Error reading index file "},
        {"ZerosThenARecordCut", true, std::string(16, '\0') + built.substr(16, 37), true, 1, 2, "", "peldra: Error reading index file "},
        {"CannotBeWritten", false, "", false, 1, 2, "", "peldra: Error writing index file "},
        // clang-format on
    };
    for (const Case& c : cases) {
        for (bool find : {false, true}) {
            std::filesystem::remove(index);
            if (c.writeIndex) dir.write("CAT.X", c.index);
            // The data file and the index are opened (--find looks at the
            // index's header once before), then the index is created: that
            // fails (no sample for the character set opens the data file
            // again in between).
            if (!c.indexWritable)
                platform::faults::arm(platform::faults::Kind::Open, find ? 4 : 3, 5);
            ScriptRun r = find ? script({"--charset=cp437", "--find", "readme"})
                               : script({"--charset=cp437", "--list"});
            platform::faults::clear();
            EXPECT_EQ(r.status, find ? c.findStatus : c.listStatus) << c.name << find;
            EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << c.name << find << ": " << r.err;
            const std::string expected = r.status != 0 ? ""
                                         : find        ? found
                                                       : "ALPHA\t930101\t1\nBETA\t910101\t1\n";
            EXPECT_EQ(r.out, expected) << c.name;
            if (c.indexWritable) {
                EXPECT_EQ(dir.read("CAT.X"), c.indexAfter.empty() ? c.index : c.indexAfter)
                    << c.name << find;
            } else {
                EXPECT_FALSE(dir.exists("CAT.X")) << c.name;
                EXPECT_NE(r.err.find("Access denied"), std::string::npos) << c.name;
            }
        }
    }
}

// The same rules for the wide index (the threshold lowered, so that a small
// catalogue gets it): an unfinished one of ours is a header of 20 zeros
// and 42-byte records; an unfinished narrow one is ours too, and rebuilt
// wide; a finished narrow index is the wrong kind, refused as any other file.
TEST_F(Scripts, TheWideIndexIsReusedOrBuiltAlike) {
    const std::string catalogue = line("ALPHA", "A.ZIP", "1", "B", "930101", "Readme") +
                                  line("BETA", "C.ZIP", "1", "B", "910101", "c");
    writeCatalogue(catalogue);
    const std::string narrow = dir.read("CAT.X");
    std::filesystem::remove(index);
    struct Restore {
        ~Restore() { wideIndexFrom = uint64_t{1} << 32; }
    } restore;
    wideIndexFrom = 0;
    ASSERT_EQ(script({"--charset=cp437", "--list"}).status, 0);
    const std::string wide = dir.read("CAT.X");
    ASSERT_EQ(wide.size(), 20u + 2 * 42);
    ASSERT_EQ(wide.substr(0, 8), "PELDRA02");
    struct Case {
        const char* name;
        std::string index;  // before the run
        int status;         // of --list
        bool rebuilt;
    } cases[] = {
        {"Reused", wide, 0, false},
        {"LeftByAnInterruptedBuild", std::string(20, '\0') + wide.substr(20), 0, true},
        {"StoppedBeforeItsRecords", std::string(20, '\0'), 0, true},
        {"NarrowLeftByAnInterruptedBuild", std::string(16, '\0') + narrow.substr(16), 0, true},
        {"NarrowIndex", narrow, 1, false},
        {"ZerosOfARecordsLength", std::string(20 + 2 * 42, '\0'), 1, false},
        {"ZerosThenARecordCut", std::string(20, '\0') + wide.substr(20, 41), 1, false},
        {"ZerosThenNotZeros", std::string(16, '\0') + "\1\0\0\0" + wide.substr(20), 1, false},
    };
    for (const Case& c : cases) {
        dir.write("CAT.X", c.index);
        ScriptRun r = script({"--charset=cp437", "--list"});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.status == 0 ? "ALPHA\t930101\t1\nBETA\t910101\t1\n" : "") << c.name;
        EXPECT_EQ(dir.read("CAT.X"), c.rebuilt ? wide : c.index) << c.name;
    }
}

TEST_F(Scripts, ExitStatusesAndUsageErrors) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "Readme"));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool withFiles;
        int status;
        const char* error;  // the start of standard error
    } cases[] = {
        // clang-format off
        {"Match", {"--find", "READ"}, true, 0, ""},
        {"MatchWithEquals", {"--find=me"}, true, 0, ""},
        {"NoMatch", {"--find", "absent"}, true, 1, ""},
        {"OlderThanTheSelection", {"--find", "read", "--select", "94"}, true, 1, ""},
        {"FindWithoutText", {"--find"}, false, 2, "peldra: --find needs a search text"},
        {"EmptyText", {"--find", ""}, true, 2, "peldra: --find: the search text is empty"},
        {"TextTooLong", {"--find", std::string(47, 'x')}, true, 2, "peldra: --find: the search"},
        {"DateTooLong", {"--list", "--select", "9301011"}, true, 2, "peldra: --select: '9301011' is no date"},
        {"DateOfLetters", {"--list", "--select", "abc"}, true, 2, "peldra: --select: 'abc' is no date"},
        {"NoSuchMonth", {"--find", "x", "--select=9913"}, true, 2, "peldra: --select: '9913' is no date"},
        {"IsoDate", {"--list", "--select", "1993-01-01"}, true, 0, ""},
        {"SelectAlone", {"--select", "93"}, true, 2, "peldra: --select needs --list, --find or --files\n"},
        {"TsvAlone", {"--tsv"}, true, 2, "peldra: --tsv needs --list, --find or --files\n"},
        {"BothModes", {"--list", "--find", "x"}, true, 2, "peldra: --find: --list and --find"},
        {"FindThenList", {"--find", "x", "--list"}, true, 2, "peldra: --list: --list and --find"},
        {"FilesAndList", {"--files", "ALPHA", "--list"}, true, 2, "peldra: --list: --list and --files exclude each other\n"},
        {"FindAndFiles", {"--find", "x", "--files=ALPHA"}, true, 2, "peldra: --files: --find and --files exclude each other\n"},
        {"FilesMatch", {"--files", "alpha"}, true, 0, ""},
        {"FilesNoSuchDirectory", {"--files", "beta"}, true, 1, "peldra: beta: Directory not found"},
        {"FilesWithoutName", {"--files"}, false, 2, "peldra: --files needs a directory name"},
        {"FilesEmptyName", {"--files=", "--tsv"}, true, 2, "peldra: --files: the directory name"},
        {"FindMissingDataFile", {"--find", "x", "missing.txt"}, false, 2, "peldra: Error reading data file MISSING.TXT\npeldra: File not found\n"},
        {"ListMissingDataFile", {"--list", "missing.txt"}, false, 1, "peldra: Error reading data file MISSING.TXT\npeldra: File not found\n"},
        {"FilesMissingDataFile", {"--files", "x", "--tsv", "missing.txt"}, false, 2, "peldra: Error reading data file MISSING.TXT\npeldra: File not found\n"},
        // clang-format on
    };
    for (const Case& c : cases) {
        ScriptRun r = script(c.options, c.withFiles);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << c.name << ": " << r.err;
        if (c.error[0] == 0) {
            EXPECT_EQ(r.err, "") << c.name;
        }
    }
}

TEST_F(Scripts, NothingIsShownOnTheScreen) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "Readme"));
    std::filesystem::remove(index);  // built in this run, without progress
    headless::reset();
    long calls = headless::biosCalls();
    ScriptRun r = script({"--find", "readme"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(headless::biosCalls(), calls);
    for (int row = 1; row <= headless::rows(); ++row) EXPECT_EQ(scenario::trimmed(row), "") << row;
}

}  // namespace
