// The catalogue line parser: the line format's rules as a table of lines and
// the records they give, and the index build's fast parser agreeing with it
// on directory and date for every kind of line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/linescan.h"
#include "catalogue/parser.h"

namespace {

struct Expected {
    std::string directory;
    std::string fileName;
    std::string extra;
    std::string size;
    std::string type;
    std::string date;
    std::string description;
};

struct LineCase {
    const char* name;
    std::string line;
    Expected record;
};

void load(const std::string& line) {
    ASSERT_LT(line.size(), sizeof lineBuffer);
    std::memcpy(lineBuffer, line.data(), line.size());
    lineBuffer[line.size()] = 0;
}

// A quoted description of 60 characters, comma included.
const std::string sixty = "\"" + std::string(30, 'd') + "," + std::string(29, 'e') + "\"";

// A literal's bytes, zero bytes inside it included.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

TEST(CatalogueParser, LineFormat) {
    const LineCase cases[] = {
        // clang-format off
        {"worked example", "\"GAMES/\",\"CARDS\",SOLITR.ZIP,AB,12345,B,920315,\"Solitaire, four games\"", {"GAMES/CARDS", "SOLITR.ZIP", "AB", "12345", "B", "920315", "Solitaire, four games"}},
        {"empty line", "", {"", "", "", "", "", "", ""}},
        {"three fields", "DIR,SUB,FILE.ZIP", {"DIRSUB", "FILE.ZIP", "", "", "", "", ""}},
        {"24-character first field, second consumed", "ABCDEFGHIJKLMNOPQRSTUVWX,SUB,F.ZIP,,1,B,920101,x", {"ABCDEFGHIJKLMNOPQRSTUVWX", "F.ZIP", "", "1", "B", "920101", "x"}},
        {"30-character first field", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234,SUB,F.ZIP", {"ABCDEFGHIJKLMNOPQRSTUVWX", "F.ZIP", "", "", "", "", ""}},
        {"quoted comma in the first field", "\"a,b\",c,F", {"a,bc", "F", "", "", "", "", ""}},
        {"several-letter type", "D,,F,,100,BIN,920101,x", {"D", "F", "", "100", "B", "920101", "x"}},
        {"unbalanced quote swallows the rest", "D,,\"F,XY,100,B,920101,x", {"D", "F,XY,100,B,9", "", "", "", "", ""}},
        {"20-character first field keeps 4 of the second", "ABCDEFGHIJKLMNOPQRST,UVWXYZ,F", {"ABCDEFGHIJKLMNOPQRSTUVWX", "F", "", "", "", "", ""}},
        {"60-character description cut to 46", "D,,F,,1,B,920101," + sixty, {"D", "F", "", "1", "B", "920101", std::string(30, 'd') + "," + std::string(15, 'e')}},
        {"quotes open and close inside a field", "ab\"c,d\"e,,F", {"abc,de", "F", "", "", "", "", ""}},
        {"two quotes give nothing", "D\"\",,F", {"D", "F", "", "", "", "", ""}},
        {"spaces are kept", " D ,, F ,", {" D ", " F ", "", "", "", "", ""}},
        {"overlong name, extra and size are cut", "D,,ABCDEFGHIJKLM,XYZ,12345678,B,9201011,x", {"D", "ABCDEFGHIJKL", "XY", "1234567", "B", "920101", "x"}},
        {"text after the eighth field is ignored", "D,,F,,1,B,920101,desc,more", {"D", "F", "", "1", "B", "920101", "desc"}},
        // clang-format on
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.line);
        CatalogueRecord record;
        std::memset(&record, 'Z', sizeof record);  // every field is overwritten
        parseCatalogueLine(&record);
        EXPECT_EQ(record.directory, c.record.directory);
        EXPECT_EQ(record.fileName, c.record.fileName);
        EXPECT_EQ(record.extra, c.record.extra);
        EXPECT_EQ(record.size, c.record.size);
        EXPECT_EQ(record.type, c.record.type);
        EXPECT_EQ(record.date, c.record.date);
        EXPECT_EQ(record.description, c.record.description);
    }
}

TEST(CatalogueParser, FastParserAgreesOnDirectoryAndDate) {
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {
        // clang-format off
        {"plain", "GAMES,/CARDS,SOL.ZIP,AB,12345,B,920315,Cards"},
        {"quoted parts", "\"GAMES/\",\"CARDS\",SOLITR.ZIP,AB,12345,B,920315,\"x, y\""},
        {"comma in quotes", "\"a,b\",c,F,,1,B,\"92,01\",x"},
        {"unbalanced quote", "D,,\"F,XY,100,B,920101,x"},
        {"unbalanced quote in the directory", "\"D,,F,XY,100,B,920101,x"},
        {"NUL in the directory", bytes("DI\0R,,F,,1,B,920101,x")},
        {"NUL before the date", bytes("DIR,,F,,1\0,B,920101,x")},
        {"NUL in the date", bytes("DIR,,F,,1,B,92\0" "0101,x")},
        {"24-character first field", "ABCDEFGHIJKLMNOPQRSTUVWX,SUB,F,,1,B,920101"},
        {"30-character first field", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234,SUB,F,,1,B,920101"},
        {"20-character first field", "ABCDEFGHIJKLMNOPQRST,UVWXYZ,F,,1,B,920101"},
        {"several-letter type", "D,,F,,100,BIN,920101,x"},
        {"long date", "D,,F,,1,B,92010199,x"},
        {"short date", "D,,F,,1,B,92,x"},
        {"missing date", "D,,F,,1"},
        {"empty line", ""},
        {"only commas", ",,,,,,,,,,"},
        {"high bytes", "\xE9t\xE9,\x80\xFF,F,,1,B,\xB0\xB1\xB2\xB3\xB4\xB5,x"},
        {"255 characters", "D,,F,,1,B,920101," + std::string(238, 'x')},
        {"quoted date", "D,,F,,1,B,\"920101\",x"},
        {"quoted long date", "D,,F,,1,B,\"92010199\",x"},
        {"quoted short date", "D,,F,,1,B,\"92\",x"},
        {"quote alone for a date", "D,,F,,1,B,\",x"},
        {"quotes inside the date", "D,,F,,1,B,9\"2\"0\"\"101,x"},
        {"date at the line end", "D,,F,,1,B,920101"},
        {"quoted date at the line end", "D,,F,,1,B,\"920101\""},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.line);
        CatalogueRecord record;
        parseCatalogueLine(&record);
        char directory[buildNameRoom];
        char date[7];
        unsigned length = static_cast<unsigned>(c.line.size());
        bool hasZero = c.line.find('\0') != std::string::npos;
        // As the build reads it: in the stream's buffer, followed by its
        // line end and bytes that mean nothing, which may be read.
        for (const char* end : {"\r\n", "\n"}) {
            SCOPED_TRACE(end);
            std::string buffered = c.line + end + std::string(64, '"') + std::string(64, ',');
            const char* raw = buffered.data();
            BuildLine given;
            findLineFields(raw, length, &given);
            std::memset(directory, 'Z', sizeof directory);
            std::memset(date, 'Z', sizeof date);
            buildLineDirectory(raw, given, directory);
            buildLineDate(raw, given, date);
            EXPECT_STREQ(directory, record.directory);
            // Zeros after the name to the end of its room: the build
            // compares the room whole.
            size_t named = std::strlen(directory);
            EXPECT_EQ(std::string(directory + named, buildNameRoom - named),
                      std::string(buildNameRoom - named, '\0'));
            EXPECT_STREQ(date, record.date);

            BuildLine line;
            uint32_t available = static_cast<uint32_t>(length + std::strlen(end));
            RawPrefix none = {};
            ASSERT_EQ(scanBuildLines(raw, available, &line, 1, &none), hasZero ? 0u : 1u);
            if (hasZero) continue;
            EXPECT_EQ(line.length, length);
            EXPECT_EQ(line.next, available);
            EXPECT_EQ(line.prefix, given.prefix);
            buildLineDirectory(raw, line, directory);
            buildLineDate(raw, line, date);
            EXPECT_STREQ(directory, record.directory);
            EXPECT_STREQ(date, record.date);
        }
    }
}

// The lines the build's fast scan leaves to the line reader, which reads
// them in pieces or drops bytes from them.
TEST(CatalogueParser, FastScanLeavesLinesThatNeedTheReader) {
    const std::string slack(64, 'x');
    const std::string cases[] = {
        "D,,F,,1,B,920101,x",                                  // no line feed yet
        "D,,F,,1,B,920101,\r" + std::string(300, 'x') + "\n",  // a long line, CR in its piece
        "D,,F,,1,B,92\r0101,x\r\n",                            // a carriage return inside
        "D,,F,,1,B,920101,x\r\r\n",                            // two before the line feed
        bytes("D,,F,,1,B,920101,\0x\n"),
        "D,,F,,1,B,920101,\x1a\n",
        "D,,F,,1,B,920101," + std::string(100, 'y') + "\x1a" + std::string(100, 'y') + "\n",
        bytes("D,,F,,1,B,920101,x\0\n"),  // zero and byte 26 just before the line feed
        bytes("D,,F,,1,B,920101,x\0\r\n"),
        "D,,F,,1,B,920101," + std::string(46, 'x') + std::string("\0\n", 2),  // at a block's end
        "D,,F,,1,B,920101," + std::string(46, 'x') + "\x1a\n",
        "D,,F,,1,B,920101," + std::string(45, 'x') + "\r\r\n",
    };
    for (const std::string& c : cases) {
        std::string buffered = c + slack;
        BuildLine line;
        RawPrefix none = {};
        EXPECT_EQ(scanBuildLines(buffered.data(), static_cast<uint32_t>(c.size()), &line, 1, &none),
                  0u)
            << c;
    }
    // A tab is text; a 255-character line is whole; a carriage return that
    // ends a 64-byte block before the line feed that starts the next ends
    // its line.
    const std::string tab = "D,,F,,1,B,920101,a\tb\r\n" + std::string(200, 'x') + "\n";
    const std::string longest = "D,,F,,1,B,920101," + std::string(238, 'x') + "\r\n";
    const std::string split = std::string(63 - (tab.size() + longest.size()) % 64, 'y') + "\r\n";
    BuildLine lines[4];
    std::string buffered = tab + longest + split + slack;
    RawPrefix none = {};
    ASSERT_EQ(scanBuildLines(buffered.data(),
                             static_cast<uint32_t>(tab.size() + longest.size() + split.size()),
                             lines, 4, &none),
              4u);
    EXPECT_EQ(lines[1].start, tab.size() - 201);
    EXPECT_EQ(lines[1].length, 200u);
    EXPECT_EQ(lines[2].length, 255u);
    EXPECT_EQ(lines[3].length, split.size() - 2);
    EXPECT_EQ((lines[3].start + lines[3].length) % 64, 63u);
}

// A line longer than 255 characters comes from the line reader in pieces of
// 255, each a line of its own; the carriage returns after a piece and one
// line feed after them go with it, carriage returns without the line feed
// with the next piece. The fast scan takes the pieces the same.
TEST(CatalogueParser, FastScanTakesLongLinesInThePiecesTheReaderGives) {
    const std::string head = "D,,F,,1,B,920101,";
    auto text = [&](size_t length) { return head + std::string(length - head.size(), 'x'); };
    struct Piece {
        uint32_t start, length, next;
    };
    struct Case {
        const char* name;
        std::string data;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        // clang-format off
        {"256 characters", text(256) + "\n", {{0, 255, 255}, {255, 1, 2}}},
        {"300 characters, CR LF", text(300) + "\r\n", {{0, 255, 255}, {255, 45, 47}}},
        {"255 characters and two carriage returns", text(255) + "\r\r\n", {{0, 255, 258}}},
        // The next piece begins with them: left to the line reader.
        {"carriage returns and text after a piece", text(255) + "\r\rab\n", {{0, 255, 255}}},
        {"510 characters: a line feed right after a piece", text(510) + "\n", {{0, 255, 255}, {255, 255, 256}}},
        {"a line feed right after a piece", text(600) + "\n", {{0, 255, 255}, {255, 255, 255}, {510, 90, 91}}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffered = c.data + std::string(64, 'x');
        BuildLine lines[8];
        RawPrefix prefix = {};
        ASSERT_EQ(scanBuildLines(buffered.data(), static_cast<uint32_t>(c.data.size()), lines, 8,
                                 &prefix),
                  c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].start, c.pieces[i].start);
            EXPECT_EQ(lines[i].length, c.pieces[i].length);
            EXPECT_EQ(lines[i].next, c.pieces[i].next);
        }
        // The first piece's fields: those of its first 255 characters.
        char date[7];
        buildLineDate(buffered.data(), lines[0], date);
        EXPECT_STREQ(date, "920101");
    }
}

// Lines that begin with the current directory's raw fields are known to have
// its directory; the date is still found after them. Any other line's fields
// become the raw fields to look for.
TEST(CatalogueParser, FastScanKnowsTheCurrentDirectorysRawFields) {
    const std::string text =
        "\"GAMES/\",\"CARDS\",A.ZIP,,1,B,920101,x\r\n"
        "\"GAMES/\",\"CARDS\",B.ZIP,,1,B,\"93\"0202,\"y, z\"\r\n"
        "GAMES/,CARDS,C.ZIP,,1,B,940303,x\n"
        "\"GAMES/\",\"CARDS\",D.ZIP,,1,B,950404,x\n" +
        std::string(64, 'x');
    RawPrefix prefix = {};
    BuildLine lines[4];
    ASSERT_EQ(
        scanBuildLines(text.data(), static_cast<uint32_t>(text.size() - 64), lines, 4, &prefix),
        4u);
    const bool same[] = {false, true, false, false};
    const char* dates[] = {"920101", "930202", "940303", "950404"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].sameRaw, same[i]);
        EXPECT_EQ(lines[i].prefix, i == 2 ? 13u : 17u);
        char date[7];
        buildLineDate(text.data() + lines[i].start, lines[i], date);
        EXPECT_STREQ(date, dates[i]);
    }
    EXPECT_EQ(prefix.length, 17u);
    EXPECT_EQ(std::string(prefix.bytes, prefix.length), "\"GAMES/\",\"CARDS\",");
}

// The fast parser takes only `length` bytes: a line in the stream's buffer
// is followed by the next line, not by a zero.
TEST(CatalogueParser, FastParserStopsAtTheLength) {
    const std::string buffer = "DIR,,F,,1,B,9201NEXT,,G,,1,B,930101" + std::string(64, ',');
    char directory[buildNameRoom];
    char date[7];
    BuildLine bounds;
    findLineFields(buffer.data(), 16, &bounds);
    buildLineDirectory(buffer.data(), bounds, directory);
    buildLineDate(buffer.data(), bounds, date);
    EXPECT_STREQ(directory, "DIR");
    EXPECT_STREQ(date, "9201");
}

}  // namespace
