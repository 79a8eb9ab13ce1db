// The window lines the screens share, tab expansion and text blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/title.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/windows.h"

namespace headless = platform::headless;

namespace {

class WindowLines : public ::testing::Test {
protected:
    // The order matters: detectDisplay works on the adapter that reset sets up, and it sets
    // screenRows, which fitWindows then takes.
    void SetUp() override {
        headless::reset();
        detectDisplay();
        fitWindows(screenRows);
    }
};

TEST_F(WindowLines, WriteLineBlanksTheWholeRow) {
    // The '#' fill shows up wherever writeLine fails to blank, also left of the text: starting at
    // column 3, the row must be 2 blanks, 10 characters and 68 blanks.
    writeString(2, 1, 7, 0, std::string(80, '#').c_str());
    writeLine(headingWindow, 1, 1, "from one");
    EXPECT_EQ(headless::rowText(2), "from one" + std::string(72, ' '));
    writeString(2, 1, 7, 0, std::string(80, '#').c_str());
    writeLine(headingWindow, 1, 3, "from three");
    EXPECT_EQ(headless::rowText(2), "  from three" + std::string(68, ' '));
    // Longer than the row: cut at the edge.
    writeLine(headingWindow, 1, 3, std::string(100, 'x').c_str());
    EXPECT_EQ(headless::rowText(2), "  " + std::string(78, 'x'));
}

TEST_F(WindowLines, ListStatusWithAndWithoutSelection) {
    struct Case {
        const char* name;
        long count, current;
        const char* select;
        std::string text;
    } cases[] = {
        {"NoSelection", 7, 1, "", "Count: 7      Current: 1    "},
        {"FullFields", 12345, 12345, "", "Count: 12345  Current: 12345"},
        {"Selection", 3, 2, "92", "Count: 3      Current: 2      Select: 92"},
    };
    // The title in 26 columns and two blanks after the four at the start.
    const std::string title =
        "    " + std::string(programTitle) + std::string(28 - std::strlen(programTitle), ' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showListStatus(programTitle, c.count, c.current, c.select);
        std::string expected = title + c.text;
        // Padding to 80 checks the rest of the row too: without a selection the text ends at
        // column 60 (4 + 28 + 28), and the last 20 cells must be blank, with no "Select:" label.
        expected.resize(80, ' ');
        EXPECT_EQ(headless::rowText(1), expected);
    }
}

TEST_F(WindowLines, LegendFromColumnThree) {
    showLegend("F1-Help");
    EXPECT_EQ(headless::rowText(24).substr(0, 10), "  F1-Help ");
}

TEST(ExpandTabs, ToMultiplesOfTheWidth) {
    struct Case {
        const char* name;
        const char* source;
        int size;
        std::string expected;
    } cases[] = {
        {"Middle", "a\tb", 140, "a   b"},
        {"Start", "\tx", 140, "    x"},
        {"AtAMultiple", "abcd\te", 140, "abcd    e"},
        {"Two", "\t\tz", 140, "        z"},
        {"CutInsideATab", "abcdefgh\tz", 10, "abcdefgh "},
        {"CutText", "abcdefghijk", 6, "abcde"},
    };
    // The size includes the terminating NUL: with size 10, "abcdefgh" and one blank of the tab's
    // four make 9 characters, and the 'z' is lost. A tab already at a multiple of 4 still moves on
    // by a full 4 blanks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char out[140];
        expandTabs(out, c.size, c.source, 4);
        EXPECT_EQ(std::string(out), c.expected);
    }
    // A line that would pass the 140-byte buffer is cut at 139 characters.
    std::string tabs(60, '\t');
    char out[140];
    // The 60 tabs would expand to 240 blanks.
    expandTabs(out, sizeof out, tabs.c_str(), 4);
    EXPECT_EQ(std::string(out), std::string(139, ' '));
}

TEST_F(WindowLines, TextBlocks) {
    writeString(5, 1, 7, 0, "untouched");
    writeString(6, 1, 7, 0, "untouched");
    // Each line of a block ends with a NUL, so two NULs in a row make an empty line, and a \x01
    // where a line would start ends the block. The lines go to rows 4, 5 and 6, all from column 5.
    static const char block[] = "one\tx\0\0three\0\x01";
    writeTextBlock(4, 5, 11, 0, block);
    EXPECT_EQ(headless::rowText(4).substr(0, 12), "    one x   ");
    EXPECT_EQ(headless::attributeAt(4, 5), 0x0B);
    EXPECT_EQ(headless::rowText(5).substr(0, 9), "untouched");  // the empty line writes nothing
    // Only the five cells of "three" are overwritten, columns 5 to 9, so "unto" stays in front.
    EXPECT_EQ(headless::rowText(6).substr(0, 9), "untothree");
    static const char empty[] = "\x01";
    writeString(10, 1, 7, 0, "stay");
    writeTextBlock(10, 1, 11, 0, empty);
    EXPECT_EQ(headless::rowText(10).substr(0, 4), "stay");
}

TEST_F(WindowLines, ScrollWindowMovesOnlyTheList) {
    // List row r lies on screen row r + 2, so after scrolling up by one, screen row 22 shows "row
    // 21" and row 23, the window's last, is blank. The heading on row 2 and the legend on row 24
    // border the window and would show a scroll that reached too far.
    for (int r = 1; r <= listWindow.height; ++r) windowPrintf(listWindow, r, 1, "row %d", r);
    writeLine(headingWindow, 1, 1, "heading");
    showLegend("legend");
    scrollWindow(listWindow, 1, 1, true);
    EXPECT_EQ(headless::rowText(3).substr(0, 5), "row 2");
    EXPECT_EQ(headless::rowText(22).substr(0, 6), "row 21");
    EXPECT_EQ(headless::rowText(23).substr(0, 5), "     ");
    EXPECT_EQ(headless::rowText(2).substr(0, 7), "heading");
    EXPECT_EQ(headless::rowText(24).substr(0, 8), "  legend");
}

}  // namespace
