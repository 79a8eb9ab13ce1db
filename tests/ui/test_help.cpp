// The help screens on the headless backend: the texts' shape, the topic keys
// and the layout on screens of 25 and 50 rows, and F3's topic reached from
// both list screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame/status.h"
#include "frame/title.h"
#include "platform/common/video_state.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scenario.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/help.h"

namespace headless = platform::headless;

namespace {

const char* const directoryLegend = "F1-Help  F2-Select  F5-Find  F6-Next  F9-Color  F10-Exit";
const char* const fileLegend =
    "F1-Help  F2-Select  F5-Find  F6-Next  F7-Write  F8-Close  F9-Color  F10-Exit";
const std::string invitation = "Press the function keys shown below to display other help topics.";

// Each list screen's help summary, and where its legend has ESC-Quit.
struct Summary {
    TextBlock own;
    int column;
    const char* legend;
} const summaries[] = {{directoryListHelp, 51, directoryLegend}, {fileListHelp, 71, fileLegend}};

std::vector<std::string> linesOf(TextBlock block) {
    std::vector<std::string> lines;
    for (const char* line = block; *line != '\x01'; line += std::strlen(line) + 1)
        lines.emplace_back(line);
    return lines;
}

std::string expanded(const std::string& line) {
    char buffer[140];
    expandTabs(buffer, sizeof buffer, line.c_str(), 4);
    return buffer;
}

// The text from screen column `column` on, blanks at the end dropped.
std::string textAt(int row, int column) {
    std::string text = headless::rowText(row).substr(static_cast<size_t>(column - 1));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

class HelpScreen : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig_ = colorConfig;
        start(headless::Adapter());
    }
    void TearDown() override {
        platform::setTerminateHandler(nullptr);
        colorConfig = savedConfig_;
        statusCode = 0;
    }

    static void start(const headless::Adapter& adapter) {
        headless::reset(adapter);
        detectDisplay();
        fitWindows(screenRows);
        applyColors();
        statusCode = 0;
    }

    // Runs help with the keys queued and stops it where they run out.
    static void helpUntilKeysRunOut(TextBlock own, int legendColumn,
                                    std::initializer_list<uint16_t> keys) {
        headless::pushKeys(keys);
        EXPECT_THROW(showHelp(own, legendColumn), headless::KeysExhausted);
    }

    // A fresh screen with the list screen's legend, then its help with the
    // keys queued, until they run out.
    static void summaryUntilKeysRunOut(const Summary& s, std::initializer_list<uint16_t> keys) {
        start(headless::Adapter());
        showLegend(s.legend);
        helpUntilKeysRunOut(s.own, s.column, keys);
    }

    // The first text line, as written from row 3, column 5.
    static std::string firstTextRow() { return textAt(3, 5); }

    ColorConfig savedConfig_;
};

TEST(HelpTexts, LineCounts) {
    struct Case {
        const char* name;
        TextBlock block;
        size_t lines;
    } const cases[] = {
        {"directoryListHelp", directoryListHelp, 13},
        {"fileListHelp", fileListHelp, 17},
        {"selectHelp", selectHelp, 18},
        {"findHelp", findHelp, 18},
        {"nextHelp", nextHelp, 4},
        {"writeHelp", writeHelp, 9},
        {"closeHelp", closeHelp, 7},
        {"colorHelp", colorHelp, 15},
        {"keysHelp", keysHelp, 15},
    };
    for (const Case& c : cases) EXPECT_EQ(linesOf(c.block).size(), c.lines) << c.name;
}

// The stored bytes of a block, its closing 01h line included.
std::string blockBytes(TextBlock block) {
    const char* line = block;
    while (*line != '\x01') line += std::strlen(line) + 1;
    return std::string(block, static_cast<size_t>(line + 2 - block));
}

uint64_t fingerprint(const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The texts that F1 and the command keys showed before F3 had a topic stay
// byte for byte as they were.
TEST(HelpTexts, EarlierTextsUnchanged) {
    struct Case {
        const char* name;
        TextBlock block;
        size_t size;
        uint64_t fingerprint;
    } const cases[] = {
        {"directoryListHelp", directoryListHelp, 475, 883863501644427558ull},
        {"fileListHelp", fileListHelp, 683, 16903652443782835505ull},
        {"selectHelp", selectHelp, 739, 1934852111938206743ull},
        {"findHelp", findHelp, 729, 8388014318478878471ull},
        {"nextHelp", nextHelp, 202, 4828723460613856628ull},
        {"writeHelp", writeHelp, 451, 6362072754976504896ull},
        {"closeHelp", closeHelp, 376, 15164725030521039702ull},
        {"colorHelp", colorHelp, 645, 8928975035978198329ull},
    };
    for (const Case& c : cases) {
        std::string bytes = blockBytes(c.block);
        EXPECT_EQ(bytes.size(), c.size) << c.name;
        EXPECT_EQ(fingerprint(bytes), c.fingerprint) << c.name;
    }
}

// Every description, continuation and bullet lands at position 12 after tab
// expansion, a bullet's text at 16; every line fits from column 5 to 80.
TEST(HelpTexts, TabStopsLineUp) {
    for (TextBlock block : {directoryListHelp, fileListHelp, selectHelp, findHelp, nextHelp,
                            writeHelp, closeHelp, colorHelp, keysHelp}) {
        for (const std::string& line : linesOf(block)) {
            if (line.empty()) continue;
            std::string text = expanded(line);
            SCOPED_TRACE(text);
            EXPECT_LE(text.size(), 76u);
            ASSERT_GT(text.size(), 16u);
            EXPECT_EQ(text[11], ' ');
            if (text[12] == '\x07') {
                EXPECT_EQ(text.substr(13, 3), "   ");
                EXPECT_NE(text[16], ' ');
            } else if (text[12] == ' ') {
                EXPECT_EQ(text.substr(12, 4), "    ");
                EXPECT_NE(text[16], ' ');
            }
        }
    }
}

TEST(HelpTexts, FewExactLines) {
    EXPECT_EQ(linesOf(directoryListHelp)[0], "\x18 \x19 \t\tMove to the previous or next item.");
    EXPECT_EQ(linesOf(selectHelp)[11],
              "\t\t\t\tof the date.  For instance, if you type just \"92\",");
    EXPECT_EQ(linesOf(colorHelp)[14], "\t\t\texecute the \"save to disk\" option.");
    EXPECT_STREQ(copyrightNotice, "Copyright (C) 2026 the peldra authors");
}

TEST_F(HelpScreen, OwnSummaryLayout) {
    showLegend(directoryLegend);
    helpUntilKeysRunOut(directoryListHelp, 51, {});
    std::string top = "    " + std::string(programTitle) + " Copyright (C) 2026 the peldra authors";
    top.resize(80, ' ');
    EXPECT_EQ(headless::rowText(1), top);
    EXPECT_EQ(textAt(2, 1), "");
    EXPECT_EQ(firstTextRow(), "\x18 \x19         Move to the previous or next item.");
    EXPECT_EQ(textAt(8, 1), "");  // the empty sixth line
    EXPECT_EQ(textAt(9, 17), "Display the file list for the highlighted directory.");
    EXPECT_EQ(textAt(15, 5), "F10-Exit    Terminate the program.");
    EXPECT_EQ(textAt(16, 1), "");
    EXPECT_EQ(textAt(22, 5), invitation);
    EXPECT_EQ(textAt(22, 1).size(), 4 + invitation.size());
    EXPECT_EQ(textAt(23, 1), "");
    uint8_t help = attributeOf(helpWindow.foreground, helpWindow.background);
    for (int row : {2, 3, 22, 23}) EXPECT_EQ(headless::attributeAt(row, 40), help) << row;
}

TEST_F(HelpScreen, LegendShowsQuitOverExit) {
    for (const Summary& c : summaries) {
        summaryUntilKeysRunOut(c, {});
        std::string expected = std::string("  ") + c.legend;
        expected.replace(expected.find("F10-Exit"), 8, "ESC-Quit");
        EXPECT_EQ(textAt(24, 1), expected);
        EXPECT_EQ(textAt(24, c.column), "ESC-Quit");
        EXPECT_EQ(exitKeyColumn(c.legend), c.column);
    }
}

TEST_F(HelpScreen, TopicKeys) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> keys;
        const char* firstLine;
    } const cases[] = {
        // clang-format off
        {"F2", {keys::F2}, "F2-Select   The Select command is for selecting files that were"},
        {"F5", {keys::F5}, "F5-Find     The Find command searches the file-name and"},
        {"F6", {keys::F6}, "F6-Next     The Next command is the same as the Find command"},
        {"F7 from the directory list", {keys::F7}, "F7-Write    The Write command writes the highlighted entry to an"},
        {"F8", {keys::F8}, "F8-Close    The Close command closes the output log file, so that"},
        {"F9", {keys::F9}, "F9-Color    The Color command is for modifying the screen colors."},
        {"F3", {keys::F3}, "F3-Go to    The Go to directory command highlights the next directory"},
        {"F1 F5 F1", {keys::F1, keys::F5, keys::F1}, "\x18 \x19         Move to the previous or next item."},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(headless::Adapter());
        helpUntilKeysRunOut(directoryListHelp, 51, c.keys);
        EXPECT_EQ(firstTextRow(), c.firstLine);
        EXPECT_EQ(textAt(22, 5), invitation);
    }
}

// F3 shows the topic of Go to directory, the other keys and the mouse from
// either summary; the frame around it is the one the other topics have, and
// F1 brings the summary back unchanged.
TEST_F(HelpScreen, F3TopicFromBothSummaries) {
    for (const Summary& c : summaries) {
        SCOPED_TRACE(c.legend);
        summaryUntilKeysRunOut(c, {});
        std::vector<std::string> summary;
        for (int row = 1; row <= 25; ++row) summary.push_back(headless::rowText(row));

        summaryUntilKeysRunOut(c, {keys::F3});
        EXPECT_EQ(firstTextRow(),
                  "F3-Go to    The Go to directory command highlights the next directory");
        EXPECT_EQ(textAt(7, 5), "ALT-1..9, 0 Same as F1 to F9, and F10.");
        EXPECT_EQ(textAt(10, 5), "ALT-B ALT-F Same as ^LEFT and ^RIGHT (the background colors).");
        EXPECT_EQ(textAt(12, 5), "DEL         Delete the character at the cursor in a prompt.");
        EXPECT_EQ(textAt(13, 5),
                  "^Z          Suspend the program; the shell's fg command resumes it.");
        EXPECT_EQ(textAt(17, 5),
                  "            displays its files.  Set PELDRA=NOMOUSE to turn it off.");
        for (int row = 18; row <= 21; ++row) EXPECT_EQ(textAt(row, 1), "") << row;
        EXPECT_EQ(textAt(22, 5), invitation);
        EXPECT_EQ(headless::rowText(1), summary[0]);    // the status line
        EXPECT_EQ(headless::rowText(24), summary[23]);  // the legend, ESC-Quit over F10-Exit

        summaryUntilKeysRunOut(c, {keys::F3, keys::F1});
        for (int row = 1; row <= 25; ++row)
            EXPECT_EQ(headless::rowText(row), summary[static_cast<size_t>(row - 1)]) << row;
    }
}

TEST_F(HelpScreen, ShorterTopicLeavesNoOldLines) {
    helpUntilKeysRunOut(fileListHelp, 71, {keys::F7});
    EXPECT_EQ(textAt(4, 17), "output \"log\" file.  With this command you can make a");
    EXPECT_EQ(textAt(11, 17), "whether you want to append to the existing file.");
    for (int row = 12; row <= 21; ++row) EXPECT_EQ(textAt(row, 1), "") << row;
}

// raiseTerminate runs its handler inside the next key wait: the tests' way
// to scribble on the screen while help waits for its n-th key.
int waitsLeft = 0;
void scribbleAtWait() {
    if (--waitsLeft > 0) {
        headless::raiseTerminate();
        return;
    }
    writeString(20, 70, 15, 4, "#");
}

// The key of the topic shown, and keys that are no topic, leave the screen
// as it is; another topic key redraws.
TEST_F(HelpScreen, WhichKeysRedraw) {
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> keys;
        int scribbleAtWait;
        bool redraws;
    } const cases[] = {
        {"F1 on its own summary", {keys::F1}, 1, false},
        {"F5 twice", {keys::F5, keys::F5}, 2, false},
        {"F10", {keys::F10}, 1, false},
        {"letters, ENTER and cursor keys", {'a', keys::Enter, keys::Down, keys::PgDn}, 1, false},
        {"F5 after the summary", {keys::F5}, 1, true},
        {"F1 after F5", {keys::F5, keys::F1}, 2, true},
    };
    platform::setTerminateHandler(scribbleAtWait);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(headless::Adapter());
        waitsLeft = c.scribbleAtWait;
        headless::raiseTerminate();
        helpUntilKeysRunOut(directoryListHelp, 51, c.keys);
        EXPECT_EQ(headless::characterAt(20, 70), c.redraws ? ' ' : '#');
    }
}

TEST_F(HelpScreen, EscReturnsAndLeavesLaterKeys) {
    headless::pushKeys({keys::F5, keys::F10, keys::Esc, keys::F1});
    showHelp(fileListHelp, 71);
    EXPECT_EQ(headless::keysLeft(), 1u);
}

TEST_F(HelpScreen, PendingMessageShownWhileWaiting) {
    statusCode = status::recordWritten;
    helpUntilKeysRunOut(directoryListHelp, 51, {});
    EXPECT_EQ(textAt(25, 1), "Record written to log file");
}

TEST_F(HelpScreen, FiftyRows) {
    headless::Adapter tall;
    tall.rows = 50;
    start(tall);
    helpUntilKeysRunOut(fileListHelp, 71, {keys::F9});
    EXPECT_EQ(textAt(2, 1), "");
    EXPECT_EQ(firstTextRow(), "F9-Color    The Color command is for modifying the screen colors.");
    EXPECT_EQ(textAt(47, 5), invitation);
    EXPECT_EQ(textAt(48, 1), "");
}

// After the terminal grew, the same topic is drawn in the new geometry and
// the caller's legend comes back on the new legend row.
TEST_F(HelpScreen, ResizeRedrawsCurrentTopic) {
    showLegend(directoryLegend);
    platform::video::resize(50, 80);
    helpUntilKeysRunOut(directoryListHelp, 51, {keys::F7, keys::Resize});
    ASSERT_EQ(screenRows, 50);
    EXPECT_EQ(textAt(1, 5), std::string(programTitle) + " Copyright (C) 2026 the peldra authors");
    EXPECT_EQ(firstTextRow(), "F7-Write    The Write command writes the highlighted entry to an");
    EXPECT_EQ(textAt(22, 1), "");
    EXPECT_EQ(textAt(47, 5), invitation);
    std::string legend = std::string("  ") + directoryLegend;
    legend.replace(legend.find("F10-Exit"), 8, "ESC-Quit");
    EXPECT_EQ(textAt(49, 1), legend);
}

// F1 on each list screen, then F3: the topic, and ESC back to the screen.
class HelpFromListScreens : public scenario::Scenario {};

TEST_F(HelpFromListScreens, F3TopicReachedFromBothScreensF1) {
    writeCatalogue(scenario::sample::catalogue);
    const std::string topicLine =
        "F3-Go to    The Go to directory command highlights the next directory";
    struct Case {
        const char* name;
        std::vector<uint16_t> before;  // the keys to the screen
    } const cases[] = {{"directory list", {}}, {"file list", {keys::Enter}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        keys(c.before);
        keys({keys::F1, keys::F3});
        ASSERT_EQ(run(), scenario::waitedForKey);
        EXPECT_EQ(textAt(3, 5), topicLine);
        EXPECT_EQ(textAt(24, 1).substr(0, 11), "  F1-Help  ");

        headless::reset();
        keys(c.before);
        keys({keys::F1, keys::F3, keys::Esc});
        ASSERT_EQ(run(), scenario::waitedForKey);
        EXPECT_TRUE(c.before.empty() ? onDirectoryList() : onFileList());
    }
}

}  // namespace
