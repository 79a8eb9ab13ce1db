// Display detection against a scripted video BIOS, and the cell operations
// on both output paths: clipping, attributes, scrolling, the cursor.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "screen/display.h"

namespace headless = platform::headless;

namespace {

TEST(DisplayDetection, ClassRowsAndVideoMemoryFromTheBios) {
    struct Case {
        const char* name;
        headless::Adapter adapter;
        int16_t displayClass;
        int16_t rows;
        uint16_t segment;
    };
    auto adapter = [](bool dcc, uint8_t code, bool ega, uint8_t monitor, uint8_t mode,
                      uint8_t rows) {
        headless::Adapter a;
        a.displayCombination = dcc;
        a.displayCode = code;
        a.egaInformation = ega;
        a.egaMonitor = monitor;
        a.mode = mode;
        a.rows = rows;
        return a;
    };
    const Case cases[] = {
        {"VgaAt50Rows", adapter(true, 0x08, true, 0, 3, 50), Vga, 50, 0xB800},
        {"EgaByCombination", adapter(true, 0x04, true, 0, 3, 43), Ega, 43, 0xB800},
        {"Mcga", adapter(true, 0x0B, true, 0, 3, 25), Mcga, 25, 0xB800},
        {"CgaByCombination", adapter(true, 0x02, true, 0, 3, 50), Cga, 25, 0xB800},
        {"Code0ChInMode3", adapter(true, 0x0C, true, 0, 3, 50), Cga, 25, 0xB800},
        {"Code0ChInMode7", adapter(true, 0x0C, true, 0, 7, 50), Other, 25, 0xB000},
        {"NoAnswerInMode3", adapter(false, 0, false, 0, 3, 50), Cga, 25, 0xB800},
        {"NoAnswerInMode7", adapter(false, 0, false, 0, 7, 50), Other, 25, 0xB000},
        {"EgaInformationColor", adapter(false, 0, true, 0, 3, 43), Ega, 43, 0xB800},
        {"EgaInformationMono", adapter(false, 0, true, 1, 7, 43), Other, 25, 0xB000},
        {"GraphicsMode", adapter(true, 0x08, true, 0, 13, 25), Vga, 25, 0xA000},
        {"Mode12", adapter(true, 0x08, true, 0, 12, 25), Vga, 25, 0xB800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset(c.adapter);
        detectDisplay();
        EXPECT_EQ(displayClass, c.displayClass);
        EXPECT_EQ(screenRows, c.rows);
        EXPECT_EQ(screenColumns, 80);
        EXPECT_EQ(videoSegment, c.segment);
    }
}

TEST(DisplayDetection, ColorsUnderTheCursor) {
    headless::Adapter a;
    a.startAttribute = 0x1E;
    headless::reset(a);
    detectDisplay();
    EXPECT_EQ(savedForeground, 14);
    EXPECT_EQ(savedBackground, 1);
}

// Both output paths: the video memory path writes cells and leaves the
// cursor, the BIOS path ("SNOW", class Cga) leaves it on the last cell.
class CellOutput : public ::testing::TestWithParam<int16_t> {
protected:
    void SetUp() override {
        headless::reset();
        detectDisplay();
        displayClass = GetParam();
        setCursor(1, 1);
    }
};

TEST_P(CellOutput, WritesClipsAndColors) {
    long before = headless::biosCalls();
    writeString(2, 3, 14, 1, "abc");
    EXPECT_EQ(headless::rowText(2).substr(0, 6), "  abc ");
    EXPECT_EQ(headless::attributeAt(2, 3), 0x1E);
    EXPECT_EQ(headless::attributeAt(2, 6), 0x07);
    if (displayClass == Cga) {
        EXPECT_GT(headless::biosCalls(), before);
        EXPECT_EQ(headless::cursorRow(), 2);
        EXPECT_EQ(headless::cursorColumn(), 5);
    } else {
        EXPECT_EQ(headless::biosCalls(), before);
        EXPECT_EQ(headless::cursorRow(), 1);
        EXPECT_EQ(headless::cursorColumn(), 1);
    }
    // The right edge: only the first character in the last column; nothing
    // right of it, nothing on the next row.
    writeString(3, 80, 7, 0, "XYZ");
    EXPECT_EQ(headless::characterAt(3, 80), 'X');
    EXPECT_EQ(headless::characterAt(4, 1), ' ');
    std::string rows = headless::rowText(25);
    writeString(3, 81, 7, 0, "Q");
    writeString(26, 1, 7, 0, "below");
    EXPECT_EQ(headless::rowText(3).find('Q'), std::string::npos);
    EXPECT_EQ(headless::rowText(25), rows);
}

TEST_P(CellOutput, RecolorsWithinTheRow) {
    writeString(5, 1, 7, 0, "keep these");
    setAttributes(5, 76, 20, 15, 4);
    EXPECT_EQ(headless::attributeAt(5, 75), 0x07);
    EXPECT_EQ(headless::attributeAt(5, 76), 0x4F);
    EXPECT_EQ(headless::attributeAt(5, 80), 0x4F);
    EXPECT_EQ(headless::attributeAt(6, 1), 0x07);
    EXPECT_EQ(headless::rowText(5).substr(0, 10), "keep these");
}

// UTF-8 text in cells: what a UTF-8 terminal shows of the row, its cells
// lined up (the field after the text begins at the same column whatever the
// characters' bytes), and the bytes video memory holds.
TEST_P(CellOutput, Utf8TextTakesCellsByCharacter) {
    const struct {
        const char* name;
        const char* text;
        int cells;
        std::string shown;  // the field, then '|' written after it
        std::string bytes;
    } cases[] = {
        // clang-format off
        {"ASCII", "abc", 5, "abc  |", "abc  |"},
        {"two-byte", "caf\xc3\xa9", 5, "caf\xc3\xa9 |", "caf? |"},
        {"three-byte", "\xe2\x82\xac" "1", 5, "\xe2\x82\xac" "1   |", "?1   |"},
        {"wide takes two cells", "\xe4\xb8\xad\xe6\x96\x87", 5, "\xe4\xb8\xad\xe6\x96\x87 |", std::string("?\0?\0 |", 6)},
        {"a mark joins its character", "e\xcc\x81x", 5, "e\xcc\x81x   |", "ex   |"},
        {"the third mark is dropped", "e\xcc\x81\xcc\x82\xcc\x83x", 5, "e\xcc\x81\xcc\x82x   |", "ex   |"},
        {"a wide one the field ends inside", "ab\xe4\xb8\xad", 3, "ab |", "ab |"},
        {"the field cuts the text", "abcdef", 3, "abc|", "abc|"},
        {"malformed bytes", "a\xff\xe4\xb8", 5, "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd |", "a??? |"},
        {"a C0 control keeps its glyph", "a\x1b", 3, "a\xe2\x86\x90 |", "a\x1b |"},
        {"a C1 control", "a\xc2\x9b", 3, "a\xef\xbf\xbd |", "a? |"},
        {"a bidirectional override", "a\xe2\x80\xae" "b", 3, "a\xef\xbf\xbd" "b|", "a?b|"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        detectDisplay();
        displayClass = GetParam();
        writeUtf8(2, 3, 7, 0, c.text, c.cells);
        writeString(2, 3 + c.cells, 7, 0, "|");
        std::string row = headless::rowUtf8(2);
        EXPECT_EQ(row.substr(2, row.find('|') - 1), c.shown);
        std::string bytes = headless::rowText(2);
        EXPECT_EQ(bytes.substr(2, static_cast<size_t>(c.cells) + 1), c.bytes);
    }
}

// A character set in a cell shows only while the cell holds what was written
// with it: a later write of another byte wins, on either path; a scroll
// takes the characters with their cells.
TEST_P(CellOutput, LaterWritesWinAndScrollsMoveCharacters) {
    writeUtf8(3, 1, 7, 0, "\xc3\xa9\xe4\xb8\xad\xc3\xbc", 4);
    EXPECT_EQ(headless::rowUtf8(3).substr(0, 7), "\xc3\xa9\xe4\xb8\xad\xc3\xbc");
    writeString(3, 1, 7, 0, "x");  // over the narrow one
    writeString(3, 3, 7, 0, "y");  // over the right half of the wide one
    EXPECT_EQ(headless::rowUtf8(3).substr(0, 6), "x?y\xc3\xbc ");
    writeUtf8(4, 1, 7, 0, "\xe4\xb8\xad\xc3\xbc", 3);
    setAttributes(4, 3, 1, 15, 0);  // recoloured: its byte, '?'
    EXPECT_EQ(headless::rowUtf8(4).substr(0, 5), "\xe4\xb8\xad? ");
    writeUtf8(5, 1, 7, 0, "\xe4\xb8\xad\xc3\xbc", 3);
    scrollRect(5, 1, 6, 80, 7, 0, 1, false);
    EXPECT_EQ(headless::rowUtf8(6).substr(0, 6), "\xe4\xb8\xad\xc3\xbc ");
    EXPECT_EQ(headless::rowUtf8(5).substr(0, 3), "   ");
    scrollRect(6, 1, 6, 80, 7, 0, 0, true);  // blanked
    EXPECT_EQ(headless::rowUtf8(6).substr(0, 3), "   ");
}

INSTANTIATE_TEST_SUITE_P(BothPaths, CellOutput, ::testing::Values(Vga, Cga), [](const auto& info) {
    return info.param == Cga ? "Bios" : "VideoMemory";
});

TEST(ScrollRect, LinesOutsideTheHeightBlank) {
    struct Case {
        const char* name;
        int lines;
        bool up;
        const char* rows[3];
    } cases[] = {
        {"UpOne", 1, true, {"2", "3", " "}},     {"DownOne", 1, false, {" ", "1", "2"}},
        {"Height", 3, true, {" ", " ", " "}},    {"MoreThanHeight", 7, true, {" ", " ", " "}},
        {"Negative", -1, true, {" ", " ", " "}}, {"Zero", 0, true, {" ", " ", " "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        detectDisplay();
        writeString(4, 1, 7, 0, "1");
        writeString(5, 1, 7, 0, "2");
        writeString(6, 1, 7, 0, "3");
        writeString(7, 1, 7, 0, "4");
        scrollRect(4, 1, 6, 80, 2, 1, c.lines, c.up);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(headless::rowText(4 + i).substr(0, 1), c.rows[i]) << i;
        EXPECT_EQ(headless::rowText(7).substr(0, 1), "4");  // outside the rectangle
        if (std::string(c.rows[2]) == " ") {
            EXPECT_EQ(headless::attributeAt(6, 1), 0x12);  // blanks in the fill colours
        }
    }
}

TEST(Cursor, ShapeBitHidesAndShows) {
    headless::reset();
    detectDisplay();
    showCursor(false);
    EXPECT_EQ(isCursorVisible(), 0);
    EXPECT_FALSE(headless::cursorVisible());
    showCursor(true);
    EXPECT_EQ(isCursorVisible(), 1);
    fillCells(25, 1, 7, 0, 80, '-');
    EXPECT_EQ(headless::rowText(25), std::string(80, '-'));
}

}  // namespace
