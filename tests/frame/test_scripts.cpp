// The script modes against the interactive program: --find gives the lines
// that Find and Next stop at, in their order and in the log's layout; --list
// the directory list; the index is reused or built as at start-up; the exit
// statuses; and nothing is shown on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "frame/scripts.h"
#include "ui/scenario.h"

namespace {

namespace headless = platform::headless;
using scenario::line;
using scenario::waitedForKey;

struct ScriptRun {
    int status;
    std::string out, err;
};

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

    // The program as started with these options and the data and index file.
    ScriptRun script(const std::vector<std::string>& options, bool withFiles = true) {
        release();
        resetScriptOptions();
        std::vector<const char*> argv{"peldra"};
        for (const std::string& o : options) argv.push_back(o.c_str());
        std::vector<const char*> positional{"peldra"};
        std::FILE* out = std::tmpfile();
        testing::internal::CaptureStderr();
        int status = scenario::outcomeOf([&] {
            int argc = static_cast<int>(argv.size());
            for (int i = 1; i < argc; ++i)
                if (int taken = takeScriptOption(argc, argv.data(), &i); taken < 0)
                    throw headless::ProgramExit{2};
                else if (taken == 0)
                    positional.push_back(argv[i]);
            if (withFiles) {
                positional.push_back(data.c_str());
                positional.push_back(index.c_str());
            }
            if (!scriptRequested()) throw headless::ProgramExit{-100};
            throw headless::ProgramExit{
                runScript(static_cast<int>(positional.size()), positional.data(), out)};
        });
        ScriptRun result{status, "", testing::internal::GetCapturedStderr()};
        std::rewind(out);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            result.out.append(buffer, n);
        std::fclose(out);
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
                EXPECT_EQ(resumeFileList(), waitedForKey);
                keys({keys::F6});
                EXPECT_EQ(resumeFileList(), waitedForKey);
                if (messageRow() == "Search remaining directories (N/Y)?") {
                    keys({keys::F6, 'y'});
                    EXPECT_EQ(resumeFileList(), waitedForKey);
                }
                if (messageRow() == "Search string not found") break;
                keys({keys::F7});
            }
            keys({keys::F8});
            EXPECT_EQ(resumeFileList(), waitedForKey);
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
        {"Utf8TwoByteLetter", "C.UTF-8", CharsetChoice::Utf8, "CAF\xC3\x89", "CAF\xC3\x89", 0, ""},
        {"Utf8FoldingToAscii", "C.UTF-8", CharsetChoice::Utf8, "kiss", "kiss", 0, ""},
        {"Utf8LowerCaseText", "C.UTF-8", CharsetChoice::Utf8, "\xC3\xA4rzte", "\xC3\xA4rzte", 0,
         ""},
        {"Cp437FromUtf8", "C.UTF-8", CharsetChoice::Cp437, "caf\xC3\xA9", "caf\x82", 0, ""},
        {"Cp437CapitalFromUtf8", "C.UTF-8", CharsetChoice::Cp437, "\xC3\x84rzte", "\x8Erzte", 0,
         ""},
        {"Cp437WithoutTheCharacter", "C.UTF-8", CharsetChoice::Cp437, "\xE6\x97\xA5", nullptr, 1,
         ""},
        {"Cp437FortySixCharacters", "C.UTF-8", CharsetChoice::Cp437, e46, nullptr, 1, ""},
        {"Utf8FortySixCharactersTooManyBytes", "C.UTF-8", CharsetChoice::Utf8, e46, nullptr, 2,
         "peldra: --find: the search text is longer than 46 bytes"},
        {"FortySevenCharacters", "C.UTF-8", CharsetChoice::Cp437, e47, nullptr, 2,
         "peldra: --find: the search text is longer than 46 characters"},
        {"NotUtf8", "C.UTF-8", CharsetChoice::Utf8, "caf\xE9", nullptr, 2,
         "peldra: --find: the search text is not UTF-8"},
        {"OtherLocaleBytesAsGivenCp437", "C", CharsetChoice::Cp437, "caf\x82", "caf\x82", 0, ""},
        {"OtherLocaleUtf8BytesInCp437", "C", CharsetChoice::Cp437, "caf\xC3\xA9", "caf\xC3\xA9", 0,
         ""},
        {"OtherLocaleBytesAsGivenUtf8", "C", CharsetChoice::Utf8, "CAF\xC3\x89", "CAF\xC3\x89", 0,
         ""},
        {"OtherLocaleMalformedByte", "C", CharsetChoice::Utf8, "caf\xE9", nullptr, 1, ""},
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
        {"Reused", true, built, true, 0, 0, "", ""},
        {"Missing", false, "", true, 0, 0, built, ""},
        {"OfAnOlderCatalogue", true, built.substr(0, 12) + "\x01\x02\x03\x04" + built.substr(16),
         true, 0, 0, built, ""},
        {"LeftByAnInterruptedBuild", true, std::string(16, '\0') + built.substr(16), true, 0, 0,
         built, ""},
        {"StoppedBeforeItsRecords", true, std::string(16, '\0'), true, 0, 0, built, ""},
        {"NotAnIndex", true, "some other file's text", true, 1, 2, "",
         "peldra: Error reading index file "},
        // Files that only look like an unfinished index are not written over.
        {"EmptyFile", true, "", true, 1, 2, "", "peldra: Error reading index file "},
        {"ZerosThenOtherText", true, std::string(16, '\0') + "precious\n", true, 1, 2, "",
         "peldra: Error reading index file "},
        {"ZerosOfARecordsLength", true, std::string(16 + 2 * 38, '\0'), true, 1, 2, "",
         "peldra: Error reading index file "},
        {"ZerosThenARecordCut", true, std::string(16, '\0') + built.substr(16, 37), true, 1, 2, "",
         "peldra: Error reading index file "},
        {"CannotBeWritten", false, "", false, 1, 2, "", "peldra: Error writing index file "},
    };
    for (const Case& c : cases) {
        for (bool find : {false, true}) {
            std::filesystem::remove(index);
            if (c.writeIndex) dir.write("CAT.X", c.index);
            // The data file and the index are opened, then the index is
            // created: that fails (no sample for the character set opens
            // the data file again in between).
            if (!c.indexWritable) platform::faults::arm(platform::faults::Kind::Open, 3, 5);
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

TEST_F(Scripts, ExitStatusesAndUsageErrors) {
    writeCatalogue(line("ALPHA", "A.ZIP", "1", "B", "930101", "Readme"));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool withFiles;
        int status;
        const char* error;  // the start of standard error
    } cases[] = {
        {"Match", {"--find", "READ"}, true, 0, ""},
        {"MatchWithEquals", {"--find=me"}, true, 0, ""},
        {"NoMatch", {"--find", "absent"}, true, 1, ""},
        {"OlderThanTheSelection", {"--find", "read", "--select", "94"}, true, 1, ""},
        {"FindWithoutText", {"--find"}, false, 2, "peldra: --find needs a search text"},
        {"EmptyText", {"--find", ""}, true, 2, "peldra: --find: the search text is empty"},
        {"TextTooLong", {"--find", std::string(47, 'x')}, true, 2, "peldra: --find: the search"},
        {"DateTooLong", {"--list", "--select", "9301011"}, true, 2, "peldra: --select: the date"},
        {"SelectAlone", {"--select", "93"}, true, 2, "peldra: --select needs --list or --find"},
        {"BothModes", {"--list", "--find", "x"}, true, 2, "peldra: --find: --list and --find"},
        {"FindMissingDataFile",
         {"--find", "x", "missing.txt"},
         false,
         2,
         "peldra: Error reading data file MISSING.TXT\npeldra: File not found\n"},
        {"ListMissingDataFile",
         {"--list", "missing.txt"},
         false,
         1,
         "peldra: Error reading data file MISSING.TXT\npeldra: File not found\n"},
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
