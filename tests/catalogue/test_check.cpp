// The catalogue check (--check) run as a script: each kind of problem in a
// small catalogue of its own, with the exact report and exit status; lines
// and directory runs counted as the index build counts them; the data
// file's location, its errors, and an index that is never touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/script_run.h"
#include "frame/scripts.h"
#include "ui/scenario.h"

namespace {

namespace headless = platform::headless;

// A line of eight fields: the directory in the first, the second empty.
std::string row(const std::string& directory, const std::string& date = "920101",
                const std::string& description = "d", const std::string& name = "F.ZIP") {
    return directory + ",," + name + ",,1,B," + date + "," + description + "\n";
}

class Check : public scenario::Scenario {
protected:
    void TearDown() override {
        resetScriptOptions();
        Scenario::TearDown();
    }

    // The program with these arguments, as main hands them over.
    ScriptRun script(const std::vector<std::string>& arguments) {
        release();
        ScriptRun result = runScriptAsMain(arguments);
        release();
        return result;
    }

    ScriptRun check(const std::string& catalogue) {
        dir.write("cat.txt", catalogue);
        return script({"--check", data});
    }
};

TEST_F(Check, ReportsEachKindOfProblem) {
    const std::string d47(47, 'd'), x(140, 'x'), y(234, 'y'), z(489, 'z');
    struct Case {
        const char* name;
        std::string catalogue;
        std::string report;
        int status;
    } cases[] = {
        {"Clean",
         "\"GAMES/\",\"CARDS\",SOLITR.ZIP,AB,12345,B,920314,\"Solitaire, with 5 variants\"\r\n"
         "UTILS/,DISK,FORMAT.ZIP,,1000,A,930101,Disk formatter\r\n"
         // Quotes are not counted, a ninth field is no problem.
         "UTILS/DISK,,\"ABCDEFGH.ZIP\",,1,A,\"930102\",\"" +
             std::string(40, 'q') + ", end\"\n" + "UTILS/DISK,,F.ZIP,,1,A,000229,leap,ninth\n",
         "4 lines, 2 directories, 0 problems\n", 0},
        {"FieldsCut",
         "ABCDEFGHIJKLMNOP,QRSTUVWXY,F.ZIP,,1,B,920101,d\n" +
             row("A", "920101", "d", "FILENAME.ZIPX") + "A,,F.ZIP,ABC,1,B,920101,d\n" +
             "A,,F.ZIP,,12345678,B,920101,d\n" + "A,,F.ZIP,,1,BB,920101,d\n" + row("A", "9201011") +
             row("A", "920101", d47) +
             row("A", "920101", "\"" + std::string(30, 'd') + "," + std::string(20, 'e') + "\"") +
             "A,,FILENAME.ZIPX,ABC,1,B,920101,d\n",
         "1: directory cut: 25 characters, at most 24\n"
         "2: file name cut: 13 characters, at most 12\n"
         "3: extra field cut: 3 characters, at most 2\n"
         "4: size cut: 8 characters, at most 7\n"
         "5: type cut: 2 characters, at most 1\n"
         "6: date cut: 7 characters, at most 6\n"
         "7: description cut: 47 characters, at most 46\n"
         "8: description cut: 51 characters, at most 46\n"
         "9: file name cut: 13 characters, at most 12\n"
         "9: extra field cut: 3 characters, at most 2\n"
         "9 lines, 2 directories, 10 problems\n",
         1},
        {"FewFields",
         "A,,F.ZIP,,1,B,920101\n"
         "A,,F.ZIP\n"
         "A,,F.ZIP,,1,B,\"920101,x\"\n" +
             std::string("A,,F") + '\0' + ".ZIP,,1,B,920101,d\n" + "\n",
         "1: 7 fields, fewer than 8\n"
         "2: 3 fields, fewer than 8\n"
         "3: 7 fields, fewer than 8\n"
         "3: date cut: 8 characters, at most 6\n"
         "4: 3 fields, fewer than 8\n"
         "5: 1 field, fewer than 8\n"
         "5 lines, 2 directories, 6 problems\n",
         1},
        {"Dates",
         row("A", "920230") + row("A", "921301") + row("A", "920100") + row("A", "92O101") +
             row("A", "9201") + row("A", "") + row("A", "990229") + row("A", "920431") +
             row("A", "000229") + row("A", "960229") + row("A", "\"92\"\"0131\"") +
             row("A", "001231"),
         "1: date \"920230\" is not a real date (YYMMDD)\n"
         "2: date \"921301\" is not a real date (YYMMDD)\n"
         "3: date \"920100\" is not a real date (YYMMDD)\n"
         "4: date \"92O101\" is not a real date (YYMMDD)\n"
         "5: date \"9201\" is not a real date (YYMMDD)\n"
         "6: date \"\" is not a real date (YYMMDD)\n"
         "7: date \"990229\" is not a real date (YYMMDD)\n"
         "8: date \"920431\" is not a real date (YYMMDD)\n"
         "12 lines, 1 directory, 8 problems\n",
         1},
        {"DirectoryRuns",
         // GAMES/CARDS split in two ways is one run; a name in other case
         // is another directory.
         row("A") + row("A") + row("B") + row("A") + "GAMES/,CARDS,F.ZIP,,1,B,920101,d\n" +
             "\"GAMES/CARDS\",,F.ZIP,,1,B,920101,d\n" + row("B") + row("a") + row("A"),
         "4: directory \"A\" comes in 3 runs, at lines 1, 4, 9\n"
         "7: directory \"B\" comes in 2 runs, at lines 3, 7\n"
         "9 lines, 4 directories, 2 problems\n",
         1},
        {"LongLines",
         // 300 characters once the carriage return inside is dropped, read as
         // two lines; the second piece has a directory of its own, so A's
         // next line begins a second run. 255 characters is no long line;
         // 510 are two pieces; a line of 255 without a line end is whole.
         row("A") + "A,,F.ZIP,,1,B,920101," + x + "\r" + x.substr(1) + "\r\n" + row("A") +
             "A,,F.ZIP,,1,B,920101," + y + "\r\n" + "B,,F.ZIP,,1,B,920101," + z + "\n" +
             "C,,F.ZIP,,1,B,920101," + y,
         "2: line of 300 characters, at most 255: read as 2 lines\n"
         "4: directory \"A\" comes in 2 runs, at lines 1, 4\n"
         "5: description cut: 234 characters, at most 46\n"
         "6: line of 510 characters, at most 255: read as 2 lines\n"
         "8: description cut: 234 characters, at most 46\n"
         "8 lines, 5 directories, 5 problems\n",
         1},
        {"Byte26EndsTheData",
         row("A") +
             "B,,F.ZIP,,1,B,9201\x1a"
             "01,d\r\n" +
             row("C", "x"),
         "2: 7 fields, fewer than 8\n"
         "2: date \"9201\" is not a real date (YYMMDD)\n"
         "2 lines, 2 directories, 2 problems\n",
         1},
    };
    for (const Case& c : cases) {
        ScriptRun r = check(c.catalogue);
        EXPECT_EQ(r.out, c.report) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// A catalogue of many directories whose runs come apart, with quotes, long
// lines, carriage returns inside lines and both line ends.
std::string mixedCatalogue(unsigned seed) {
    std::mt19937 random(seed);
    const char* const names[] = {"GAMES/", "UTIL", "COMM/X", "DEMO", "TEXTS/LONGER/NAMES/HERE"};
    std::string text;
    for (int run = 0; run < 300; ++run) {
        std::string directory = names[random() % 5];
        std::string second = random() % 3 == 0 ? "\"SUB" + std::to_string(random() % 3) + "\"" : "";
        int lines = 1 + static_cast<int>(random() % 6);
        for (int l = 0; l < lines; ++l) {
            std::string description(random() % 8 == 0 ? 200 + random() % 400 : random() % 60, 'w');
            if (random() % 5 == 0) description = "\"" + description + ", more\"";
            if (random() % 9 == 0) description.insert(description.size() / 2, "\r");
            text += directory + "," + second + ",F" + std::to_string(l) + ".ZIP,,1,B,9" +
                    std::to_string(random() % 10) + "0101," + description +
                    (random() % 2 ? "\r\n" : "\n");
        }
    }
    return text;
}

// The runs that the index build makes, from --list: the lines each
// directory's runs begin at, and the line count.
TEST_F(Check, CountsLinesAndRunsAsTheIndexBuild) {
    for (unsigned seed : {1u, 2u, 3u}) {
        dir.write("cat.txt", mixedCatalogue(seed));
        std::filesystem::remove(index);
        ScriptRun list = script({"--list", data, index});
        ASSERT_EQ(list.status, 0) << list.err;
        std::map<std::string, std::vector<long>> starts;
        std::vector<std::string> order;  // the names whose second run comes first
        long lines = 0;
        std::istringstream in(list.out);
        for (std::string entry; std::getline(in, entry);) {
            std::string name = entry.substr(0, entry.find('\t'));
            std::vector<long>& runs = starts[name];
            runs.push_back(lines + 1);
            if (runs.size() == 2) order.push_back(name);
            lines += std::stol(entry.substr(entry.rfind('\t') + 1));
        }
        std::string expected;
        for (const std::string& name : order) {
            const std::vector<long>& runs = starts[name];
            expected += std::to_string(runs[1]) + ": directory \"" + name + "\" comes in " +
                        std::to_string(runs.size()) + " runs, at lines ";
            for (size_t i = 0; i < runs.size(); ++i)
                expected += (i ? ", " : "") + std::to_string(runs[i]);
            expected += "\n";
        }
        ScriptRun r = script({"--check", data});
        std::string reported, summary;
        std::istringstream report(r.out);
        for (std::string l; std::getline(report, l);) {
            if (l.find(": directory \"") != std::string::npos) reported += l + "\n";
            summary = l;
        }
        ASSERT_NE(expected, "") << seed;
        EXPECT_NE(r.out.find(" characters, at most 255: read as "), std::string::npos) << seed;
        EXPECT_EQ(reported, expected) << seed;
        EXPECT_EQ(summary.substr(0, summary.find(" lines")), std::to_string(lines)) << seed;
        EXPECT_NE(summary.find(", " + std::to_string(starts.size()) + " directories, "),
                  std::string::npos)
            << seed << ": " << summary;
        EXPECT_EQ(r.status, 1) << seed;
    }
}

TEST_F(Check, TheDataFileAndTheIndex) {
    const std::string clean = row("A") + row("B");
    const std::string report = "2 lines, 2 directories, 0 problems\n";
    dir.write("cat.txt", clean);
    // An index that the other modes refuse is neither read nor written.
    dir.write("CAT.X", "not an index");
    EXPECT_EQ(script({"--check", data}).out, report);
    EXPECT_EQ(dir.read("CAT.X"), "not an index");
    std::filesystem::remove(index);
    EXPECT_EQ(script({"--check", data}).status, 0);
    EXPECT_FALSE(dir.exists("CAT.X"));
    // Without an argument the data file comes from PELSRC.
    setenv("PELSRC", data.c_str(), 1);
    EXPECT_EQ(script({"--check"}).out, report);
    unsetenv("PELSRC");

    dir.write("empty.txt", "");
    dir.write("ends.txt",
              "\x1a"
              "A,,F.ZIP,,1,B,920101,d\n");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        // clang-format off
        {"Missing", {"--check", dir.path("missing.txt")}, "peldra: Error reading data file " + dir.dos("missing.txt") + "\npeldra: File not found\n"},
        {"Empty", {"--check", dir.path("empty.txt")}, "peldra: Error reading data file " + dir.dos("empty.txt") + "\npeldra: Data file is empty\n"},
        {"EndsAtOnce", {"--check", dir.path("ends.txt")}, "peldra: Error reading data file " + dir.dos("ends.txt") + "\npeldra: Data file is empty\n"},
        {"WithList", {"--check", "--list", data}, "peldra: --check goes without --list, --find and --files\n"},
        {"AfterFind", {"--find", "x", "--check", data}, "peldra: --check goes without --list, --find and --files\n"},
        {"AfterFiles", {"--files", "x", "--check", data}, "peldra: --check goes without --list, --find and --files\n"},
        {"WithSelect", {"--check", "--select", "92", data}, "peldra: --select needs --list,"},
        {"WithTsv", {"--check", "--tsv", data}, "peldra: --tsv needs --list,"},
        // clang-format on
    };
    for (const Case& c : cases) {
        ScriptRun r = script(c.arguments);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << c.name << ": " << r.err;
    }
}

}  // namespace
