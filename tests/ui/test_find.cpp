// Find and Next: the match test, the raw prefilter that spares loading
// directories that cannot match (it must never miss one), and the searches
// from both list screens in the running program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/selection.h"
#include "files/read_path.h"
#include "files/scratch_dir.h"
#include "files/textstream.h"
#include "frame/status.h"
#include "frame/title.h"
#include "ui/find.h"
#include "ui/findfilter.h"
#include "ui/findtext.h"
#include "ui/scenario.h"

namespace {

namespace headless = platform::headless;
namespace faults = platform::faults;
using scenario::line;
using scenario::statusLine;
using scenario::trimmed;
using scenario::waitedForKey;

// What directoryMayMatch says of the directory, the status of loading its
// files and whether one of them matches the search text; the data stream
// is closed after.
struct Answers {
    bool mayMatch, matches;
    int loadStatus;
};
Answers askAndMatch(DirNode* directory) {
    startDirectoryScan(searchString);
    Answers answers{directoryMayMatch(directory), false, 0};
    FileNode* files = loadFileList(directory);
    answers.loadStatus = statusCode;
    long count = 0;
    answers.matches = matchInChain(selectFiles(files, &count)) != -1;
    freeFileChain(&files);
    closeTextStream(&dataStream);
    statusCode = 0;
    return answers;
}

// The data file in dir made of before, the lines of directory "D" and
// after, with the index in use made from it: askAndMatch for the text
// entered. A data file that cannot be opened fails the caller's check of
// loadStatus.
// With passMustFind, the pass over the whole file must not answer that no
// place can hold the text.
Answers askAboutData(const ScratchDir& dir, const std::string& before, const std::string& lines,
                     const std::string& after, const char* entered, bool passMustFind = false) {
    dir.write("cat.txt", before + lines + after);
    if (openTextStream(&dataStream, dir.path("cat.txt").c_str(), textRead, 8000) != 0)
        return {false, false, -1};
    uint16_t time = 0, date = 0;
    uint64_t size = 0;
    EXPECT_EQ(fileStamp(dataStream->handle, &time, &date, &size), 0);
    expectedHeader = {{}, time, date, size};
    DirNode directory = {};
    std::strcpy(directory.record.name, "D");
    directory.record.offset = static_cast<uint32_t>(before.size());
    long lineEnds = static_cast<long>(std::count(lines.begin(), lines.end(), '\n'));
    directory.record.count = static_cast<int16_t>(lines.back() == '\n' ? lineEnds : lineEnds + 1);
    copyLower(searchString, entered);
    if (passMustFind) {
        EXPECT_FALSE(scanFindsNothing(searchString)) << "the pass found no place";
    }
    return askAndMatch(&directory);
}

// The program's data stream and search text, as they were before the test.
struct KeptSearch {
    TextStream* stream = dataStream;
    char text[47];
    KeptSearch() { std::memcpy(text, searchString, sizeof text); }
    ~KeptSearch() {
        dataStream = stream;
        std::memcpy(searchString, text, sizeof text);
    }
};

TEST(MatchInChain, NameOrDescriptionInEitherCase) {
    FileNode* chain = nullptr;
    for (auto [name, description] :
         {std::pair{"ONE.ZIP", "Compression tool"}, std::pair{"TWO.ZIP", "Readme for beginners"},
          std::pair{"X.ZIP", "Caf\x82 menu"}, std::pair{"AB", "CD"}}) {
        ASSERT_EQ(newFileNode(&chain), 0);
        std::strcpy(chain->record.fileName, name);
        std::strcpy(chain->record.description, description);
    }
    FileNode* first = asFile(firstNode(asNode(chain)));
    FileNode* third = nextFile(nextFile(first));
    struct Case {
        const char* name;
        const char* entered;
        FileNode* from;
        long position;
    } cases[] = {
        {"DescriptionReadForReadme", "READ", first, 1},
        {"NameAnyCase", "two.Zip", first, 1},
        {"FirstNode", "ONE", first, 0},
        {"AccentedLetterSameByte", "caf\x82", first, 2},
        {"AccentedLetterOtherCase", "caf\x90", first, -1},
        {"NeverAcrossTheTwoFields", "abcd", first, -1},
        {"LongerThanEveryField", "readme for beginners and more", first, -1},
        {"CountedFromTheStartNode", "cd", third, 1},
        {"NothingBeforeTheStartNode", "read", third, -1},
    };
    KeptSearch kept;
    for (const Case& c : cases) {
        copyLower(searchString, c.entered);
        EXPECT_EQ(matchInChain(c.from), c.position) << c.name;
    }
    freeFileChain(&first);
}

// The prefilter against the real test: for every case the two must agree.
TEST(DirectoryMayMatch, NeverMissesAMatch) {
    const std::string other = "OTHER,,O.ZIP,,1,B,930101,Other\n";
    const std::string readme = "NEXT,,N.ZIP,,1,B,930101,Readme\n";
    const std::string plain = "D,,P.ZIP,,1,B,930101,Plain\n";  // of the directory, no match
    // Lines of 64 bytes that fill the data stream's first block but 64.
    std::string filler;
    const std::string fillLine = "D,,F.ZIP,,1,B,930101," + std::string(42, 'x') + "\n";
    for (int i = 0; i < 16383; ++i) filler += fillLine;
    // The first 255 characters of a line of another directory, ending in `end`.
    auto pieceBefore = [](const std::string& end) {
        const std::string start = "OTHER,,O.ZIP,,1,B,930101,";
        return start + std::string(255 - start.size() - end.size(), 'x') + end;
    };
    struct Case {
        const char* name;
        std::string before, lines, after;
        const char* entered;
        bool matches;
    };
    std::vector<Case> cases = {
        // clang-format off
        {"QuotesInsideTheWord", other, "D,,A.ZIP,,1,B,930101,Re\"ad\"me\n", other, "readme", true},
        {"AfterACommaInsideQuotes", other, "D,,\"A,B.ZIP\",,1,B,930101,Readme\n", other, "readme", true},
        {"CommaInsideTheQuotedMatch", other, "D,,A.ZIP,,1,B,930101,\"Tools, readme\"\n", other, "s, read", true},
        {"LastLineOfTheDirectory", other, plain + plain + "D,,A.ZIP,,1,B,930101,Readme\n", other, "readme", true},
        {"LastLineOfTheFileWithoutLineEnd", other, plain + "D,,A.ZIP,,1,B,930101,Readme", "", "readme", true},
        {"LowerCaseText", "", "D,,A.ZIP,,1,B,930101,readme\n", "", "README", true},
        {"UpperCaseText", "", "D,,A.ZIP,,1,B,930101,README\n", "", "readme", true},
        {"InTheFileName", "", "D,,READ.ME,,1,B,930101,x\n", "", "d.m", true},
        {"CarriageReturnInside", "", "D,,A.ZIP,,1,B,930101,Rea\rdme\r\n", "", "readme", true},
        {"AcrossTheStreamsBlocks", "", filler + "D,,A.ZIP,,1,B,930101," + std::string(40, 'x') + "Readme\n", "", "readme", true},
        // The stream's buffer ends inside the word.
        {"AcrossARefill", "", std::string(filler, 0, 1023 * 64) + "D,,A.ZIP,,1,B,930101," + std::string(40, 'x') + "Readme\n", "", "readme", true},
        // The directory begins with the piece after another's first 255
        // characters, at the carriage return that the piece's reading drops.
        {"AtAPieceAfterALoneCarriageReturn", pieceBefore("x"), "\rD,,A.ZIP,,1,B,930101,Readme\n", other, "readme", true},
        {"OnlyInThePieceBefore", pieceBefore("Readme"), "\rD,,P.ZIP,,1,B,930101,Plain\n", other, "readme", false},
        {"NoMatch", other, plain + plain, other, "readme", false},
        {"OnlyInTheNextDirectory", other, other, readme, "readme", false},
        {"OnlyInThePreviousDirectory", readme, other, other, "readme", false},
        {"RareLettersOfTheText", other, plain + "D,,A.ZIP,,1,B,930101,\"Zqxwv qzxwvqj\"\r\n", other, "qzxwvqj", true},
        {"CommonLettersNowhere", other, other + "D,,EAST.ZIP,,1,B,930101,\"" + std::string(60, 'e') + " sea tease\"\n" + other, other, "essesareaeee", false},
        // clang-format on
    };
    // Lines long enough for the many-bytes-at-once scan, with the match, a
    // quote, a run of quotes and carriage returns inside it or none, or
    // quotes at its ends beside a comma and a line end, at every place in a
    // 64-byte block. Two texts: one whose letters are common in these bytes
    // (several of them are compared at their distances), and one whose
    // letters stand nowhere else (the rarest alone is compared).
    const std::string longLine = "D,,L.ZIP,,1,B,930101,\"" + std::string(90, 'x') + "\"\n";
    std::string padding;
    for (int i = 0; i < 8; ++i) padding += longLine;
    // A rare letter after the text's start, the text ending the file at
    // every place in a block: a match whose compared byte is in the last
    // bytes, looked at one by one, and whose start is in the block before.
    std::string longPadding;
    for (int i = 0; i < 40; ++i) longPadding += longLine;
    for (int shift = 0; shift < 70; ++shift)
        cases.push_back(
            {"RareLetterInTheLastBytes", other + longPadding,
             "D,,S.ZIP,,1,B,930101," + std::string(shift, 'y') + "\nD,,A.ZIP,,1,B,930101,xxQvjk\n",
             "", "xxqvjk", true});
    for (const char* word : {"Blizdx", "Qvjkwu"}) {
        std::string w = word, upper = w;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto cut = [](const std::string& t, size_t a, size_t b) { return t.substr(a, b - a); };
        const std::string insides[] = {
            w,
            cut(w, 0, 2) + "\"" + cut(w, 2, 4) + "\"" + cut(w, 4, 6),
            cut(upper, 0, 2) + "\"" + cut(upper, 2, 4) + "\"" + cut(upper, 4, 6),
            cut(w, 0, 3) + "\"\"\r\"" + cut(w, 3, 6),
            cut(w, 0, 5) + "\"" + cut(w, 5, 6),
            "\"" + w + "\"",
            "\"" + cut(w, 0, 2) + "\"\"" + cut(w, 2, 6) + "\"\"\"",
        };
        for (int shift = 0; shift < 70; ++shift)
            for (const std::string& inside : insides)
                cases.push_back({"ShiftedMatch", other,
                                 longLine + "D,,S.ZIP,,1,B,930101," + std::string(shift, 'y') +
                                     "\n" + "D,,A.ZIP,,1,B,930101," + inside + "\r\n" + longLine,
                                 other + padding, word, true});
    }
    ScratchDir dir;
    KeptSearch kept;
    selectionDate[0] = 0;
    for (const Case& c : cases) {
        Answers answers = askAboutData(dir, c.before, c.lines, c.after, c.entered);
        ASSERT_EQ(answers.loadStatus, 0) << c.name;
        EXPECT_EQ(answers.matches, c.matches) << c.name;
        EXPECT_EQ(answers.mayMatch, c.matches) << c.name;
    }
}

// The pass over the rest of the file from its pivot: the fast form finds
// the same first place as the byte-by-byte one, for every pivot of the
// text, and no place where a match stands lies before it (the match's own
// pivot byte is one).
TEST(DirectoryMayMatch, PivotPassFindsWhatThePlainOneFinds) {
    struct Case {
        const char* name;
        std::string data;
        std::string text;
    };
    const std::string line = "D,,L.ZIP,,1,B,930101,\"" + std::string(70, 'x') + "\"\r\n";
    std::vector<Case> cases = {
        // clang-format off
        {"Plain", line + "D,,A.ZIP,,1,B,930101,Readme\r\n" + line, "readme"},
        {"QuotesBesideThePivot", line + "D,,A.ZIP,,1,B,930101,R\"e\"a\"d\"m\"e\r\n", "readme"},
        {"RunsOfQuotesAndCarriageReturns", line + "D,,A.ZIP,,1,B,\"\"Re\r\"\"ad\"\"\"me\"\n", "readme"},
        {"AtTheDataStart", "readme" + line, "readme"},
        {"AtTheDataEnd", line + "READM", "readme"},
        {"CutAtTheStart", "me" + line, "readme"},
        {"NoMatch", line + line + "D,,A.ZIP,,1,B,930101,Reading me\n", "readme"},
        {"CommonLetters", line + "D,,E.ZIP,,1,B,930101,\"eses sea tease essesareaeee\"\n", "essesareaeee"},
        {"NonLetters", line + "D,,A.ZIP,,1,B,930101,1.2.3-x\n", "2.3-"},
        // clang-format on
    };
    // Random bytes of a few letters, quotes, carriage returns and line feeds.
    uint32_t seed = 1;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    const char alphabet[] = "aAbB\"\r\n,x";
    for (int i = 0; i < 300; ++i) {
        std::string data(1 + next() % 300, ' ');
        for (char& c : data) c = alphabet[next() % (sizeof alphabet - 1)];
        std::string text(1 + next() % 5, ' ');
        for (char& c : text) c = "abx"[next() % 3];
        cases.push_back({"Random", data, text});
    }
    for (const Case& c : cases) {
        FindFilter f;
        prepareFindFilter(&f, c.text.c_str());
        const char* data = c.data.data();
        uint32_t length = static_cast<uint32_t>(c.data.size());
        uint32_t firstMatch = length;
        for (uint32_t at = length; at-- > 0;)
            if (asciiLower(data[at]) == f.needle[0] &&
                matchesAround(data, length, at, f.needle, f.length, 0))
                firstMatch = at;
        for (uint32_t k = 0; k < f.length; ++k) {
            f.pivot = k;
            // Where the first match has its byte k: quotes and carriage
            // returns between are passed over.
            uint32_t pivotAt = firstMatch;
            for (uint32_t j = 0; pivotAt < length && j < k; ++j) {
                ++pivotAt;
                while (pivotAt < length && (data[pivotAt] == '"' || data[pivotAt] == '\r'))
                    ++pivotAt;
            }
            for (uint32_t from : {0u, 1u, length / 2}) {
                uint32_t plain = findPivotPlain(f, data, length, from, length);
                EXPECT_EQ(findPivot(f, data, length, from, length), plain)
                    << c.name << " " << c.text << " pivot " << k << " from " << from;
                if (from == 0 && pivotAt < length) {
                    EXPECT_LE(plain, pivotAt) << c.name << " " << c.text << " pivot " << k;
                }
            }
        }
    }
}

// Directories asked about one after another, as a search does: bytes
// scanned for one answer for those after it in the file, and that must
// never hide a match, whatever order the directories come in.
TEST(DirectoryMayMatch, BytesScannedAheadAnswerOnlyForCleanDirectories) {
    const std::string plain = "D,,P.ZIP,,1,B,930101,\"Plain, nothing\"\r\n";
    const std::string readme = "D,,R.ZIP,,1,B,930101,\"A Re\"\"adme\"\r\n";
    auto lines = [&](int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += plain;
        return text;
    };
    // 400 small directories, the text in the 251st; all of them asked.
    std::vector<std::string> many(400, lines(2));
    many[250] = plain + readme;
    std::vector<int> all400(400);
    for (int i = 0; i < 400; ++i) all400[i] = i;
    struct Case {
        const char* name;
        std::vector<std::string> directories;  // back to back in the file
        std::vector<int> asked;                // in this order
        std::vector<int> matching;             // the directories holding the text
    };
    std::vector<Case> cases = {
        // clang-format off
        {"MatchInTheLastLineOfOne", {lines(3), lines(2) + readme, lines(4)}, {0, 1, 2}, {1}},
        {"MatchInTheFirstLineOfTheNext", {lines(3), readme + lines(2), lines(4)}, {0, 1, 2}, {1}},
        // The text begins in the last bytes of one directory and goes on in
        // the first bytes of the next: a line end between, no match.
        {"SplitAcrossTwoDirectories", {lines(2) + "D,,S.ZIP,,1,B,930101,A Rea\r\n", "dme,,T.ZIP,,1,B,930101,x\r\n" + lines(2)}, {0, 1}, {}},
        {"NotInFileOrder", {lines(2), readme, lines(3), lines(1)}, {3, 2, 0, 1}, {1}},
        {"BackwardsThroughTheFile", {readme, lines(2), readme, lines(3)}, {3, 2, 1, 0}, {0, 2}},
        // A date selection leaves the directory with the match out.
        {"OneLeftOut", {lines(2), readme, lines(3)}, {0, 2}, {1}},
        {"ManySmallOnesOneMatch", many, all400, {250}},
        // More bytes than are scanned ahead at once, the match at the end.
        {"LargerThanTheBytesScannedAhead", {lines(2), lines(2000) + readme, lines(2)}, {0, 1, 2}, {1}},
        {"LargeAndClean", {lines(2), lines(2000), lines(2), readme}, {0, 1, 2, 3}, {3}},
        // clang-format on
    };
    ScratchDir dir;
    KeptSearch kept;
    copyLower(searchString, "readme");
    for (const Case& c : cases) {
        std::string text;
        std::vector<DirNode> nodes(c.directories.size());
        for (size_t i = 0; i < c.directories.size(); ++i) {
            nodes[i].record.offset = static_cast<uint32_t>(text.size());
            nodes[i].record.count = static_cast<int16_t>(
                std::count(c.directories[i].begin(), c.directories[i].end(), '\n'));
            text += c.directories[i];
        }
        dir.write("cat.txt", text);
        ASSERT_EQ(openTextStream(&dataStream, dir.path("cat.txt").c_str(), textRead, 8000), 0)
            << c.name;
        startDirectoryScan(searchString);
        for (int i : c.asked) {
            bool expected = std::count(c.matching.begin(), c.matching.end(), i) > 0;
            EXPECT_EQ(directoryMayMatch(&nodes[i]), expected) << c.name << " directory " << i;
        }
        closeTextStream(&dataStream);
    }
}

// ---------------------------------------------------------------------------
// UTF-8 catalogues: every letter that has a case meets its other cases.

// The character set for the test's time.
class CharsetFor {
public:
    explicit CharsetFor(Charset charset) : saved(catalogueCharset) { catalogueCharset = charset; }
    ~CharsetFor() { catalogueCharset = saved; }

private:
    Charset saved;
};

TEST(FieldHolds, CaseInTheCataloguesCharacterSet) {
    struct Case {
        const char* name;
        Charset charset;
        const char* field;
        const char* entered;
        bool holds;
    } cases[] = {
        // clang-format off
        {"AsciiEitherCase", Charset::Utf8, "Readme first", "README", true},
        {"TwoByteLetter", Charset::Utf8, "Menu du caf\xC3\xA9", "CAF\xC3\x89", true},
        {"TwoByteLetterUpperInTheField", Charset::Utf8, "\xC3\x84RZTE", "\xC3\xA4rzte", true},
        {"OtherAccentNever", Charset::Utf8, "caf\xC3\xA8", "caf\xC3\xA9", false},
        {"ThreeByteWithoutCase", Charset::Utf8, "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x9C\xAC", true},
        {"SharpSCapital", Charset::Utf8, "STRA\xE1\xBA\x9E" "E", "stra\xC3\x9F" "e", true},
        {"LongSMeetsS", Charset::Utf8, "Ki\xC5\xBFs", "kiss", true},
        {"DottedCapitalIMeetsI", Charset::Utf8, "K\xC4\xB0SS", "kiss", true},
        {"DotlessIMeetsI", Charset::Utf8, "k\xC4\xB1ss", "KISS", true},
        {"KelvinSignMeetsK", Charset::Utf8, "\xE2\x84\xAA" "elvin", "kelvin", true},
        {"KelvinSignInTheText", Charset::Utf8, "KELVIN", "\xE2\x84\xAA" "elvin", true},
        {"FinalSigma", Charset::Utf8, "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8C\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x86\xCF\x8C\xCF\x82", true},
        {"MalformedByteAsItself", Charset::Utf8, "a\xE9" "b", "A\xE9" "B", true},
        {"MalformedByteNeverACharacter", Charset::Utf8, "a\xC3\xA9" "b", "a\xE9" "b", false},
        {"ContinuationByteNeverInsideACharacter", Charset::Utf8, "caf\xC3\xA9", "\xA9", false},
        {"AsciiTextInAnAsciiField", Charset::Utf8, "plain", "LAI", true},
        {"Cp437OnlyAToZ", Charset::Cp437, "Caf\x82", "CAF\x82", true},
        {"Cp437AccentsKeepTheirCase", Charset::Cp437, "Caf\x90", "caf\x82", false},
        {"Cp437Utf8BytesByteForByte", Charset::Cp437, "caf\xC3\xA9", "CAF\xC3\x89", false},
        {"Cp437NoLongS", Charset::Cp437, "Ki\xC5\xBFs", "kiss", false},
        // clang-format on
    };
    for (const Case& c : cases) {
        CharsetFor charset(c.charset);
        char lowered[47];
        copyLower(lowered, c.entered);
        EXPECT_EQ(fieldHolds(c.field, lowered), c.holds) << c.name;
    }
}

TEST(SteadyBytes, OnlyBytesThatEveryCaseHolds) {
    struct Case {
        const char* name;
        Charset charset;
        const char* entered;
        const char* run;
    } cases[] = {
        // clang-format off
        {"Ascii", Charset::Utf8, "ReadMe", "readme"},
        {"LeadByteOfAnAccentedLetter", Charset::Utf8, "caf\xC3\xA9", "caf\xC3"},
        {"LongestRun", Charset::Utf8, "\xC3\x84rzte", "rzte"},
        {"WithoutCase", Charset::Utf8, "\xE6\x97\xA5-1", "\xE6\x97\xA5-1"},
        // i, k and s have cases outside ASCII; so has ẞ, of other bytes.
        {"LettersWithCasesOutsideAscii", Charset::Utf8, "kiss", ""},
        {"BetweenThem", Charset::Utf8, "skimpy", "mpy"},
        {"SharpS", Charset::Utf8, "stra\xC3\x9F" "e", "tra"},
        {"KelvinSign", Charset::Utf8, "\xE2\x84\xAA" "elvin", "elv"},
        {"FinalSigmaShareNothing", Charset::Utf8, "\xCF\x82", ""},
        {"MalformedBytesAsThemselves", Charset::Utf8, "a\xE9" "b", "a\xE9" "b"},
        {"Cp437TheText", Charset::Cp437, "kiss\x82", "kiss\x82"},
        // clang-format on
    };
    for (const Case& c : cases) {
        CharsetFor charset(c.charset);
        char lowered[47], run[47];
        copyLower(lowered, c.entered);
        steadyBytes(lowered, run, sizeof run);
        EXPECT_EQ(std::string(run), c.run) << c.name;
    }
}

// Letters with cases outside ASCII are filtered as plain letters in a
// catalogue that holds none of those cases: the data file is read for them.
TEST(SteadyBytes, CasesTheCatalogueDoesNotHoldCutNothing) {
    struct Case {
        const char* name;
        std::string catalogue;
        const char* entered;
        const char* run;
    } cases[] = {
        {"NoneHeld", "GAMES/,,A.ZIP,,1,B,920101,caf\xC3\xA9 \xE2\x80\x93 x\n", "kiss", "kiss"},
        {"LongSHeld", "GAMES/,,A.ZIP,,1,B,920101,Ki\xC5\xBFs\n", "kiss", "ki"},
        {"KelvinHeld", "GAMES/,,A.ZIP,,1,B,920101,\xE2\x84\xAAiss\n", "kiss", "iss"},
        {"LongRunNeedsNoLook", "GAMES/,,A.ZIP,,1,B,920101,Ki\xC5\xBFs\n", "zqxjkv", "zqxj"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        CharsetFor charset(Charset::Utf8);
        dir.write("cat.txt", c.catalogue);
        std::strcpy(dataFilePath, dir.dos("cat.txt").c_str());
        forgetHeldCases();
        char lowered[47], run[47];
        copyLower(lowered, c.entered);
        steadyBytes(lowered, run, sizeof run);
        EXPECT_EQ(std::string(run), c.run) << c.name;
    }
    forgetHeldCases();
    dataFilePath[0] = 0;
}

// The prefilter against the full search for texts in UTF-8, each against
// lines holding one case of it, at every place in a 64-byte block, as it
// stands and with a quote before its last byte (inside a character there).
// The pass over the whole file (scanFindsNothing) never says that a file
// with a match holds none.
TEST(DirectoryMayMatch, Utf8TextsAgainstEveryCase) {
    struct Case {
        const char* name;
        Charset charset;
        const char* entered;
        std::vector<std::string> forms;  // in the catalogue
        bool matches, mayMatch;
    };
    const std::vector<Case> cases = {
        // clang-format off
        {"Ascii", Charset::Utf8, "readme", {"README", "ReadMe"}, true, true},
        {"TwoByte", Charset::Utf8, "CAF\xC3\x89", {"caf\xC3\xA9", "Caf\xC3\x89", "cAF\xC3\xA9"}, true, true},
        {"TwoByteFirst", Charset::Utf8, "\xC3\xA4rzte", {"\xC3\x84RZTE", "\xC3\x84rzte"}, true, true},
        {"ThreeByte", Charset::Utf8, "\xE6\x97\xA5\xE6\x9C\xAC", {"\xE6\x97\xA5\xE6\x9C\xAC"}, true, true},
        {"SharpSOfThreeBytes", Charset::Utf8, "stra\xC3\x9F" "e", {"STRA\xE1\xBA\x9E" "E"}, true, true},
        {"FoldingToAscii", Charset::Utf8, "kiss", {"K\xC4\xB0SS", "Ki\xC5\xBFs", "\xE2\x84\xAAiss", "k\xC4\xB1ss", "KISS"}, true, true},
        {"LongSInsideTheText", Charset::Utf8, "oostsotsstnt", {"OO\xC5\xBFTSOTSSTNT", "oostsot\xC5\xBF\xC5\xBFtnt", "oost\xC5\"\xBFotsstnt"}, true, true},
        {"EveryCaseOutsideAscii", Charset::Utf8, "sikkis", {"\xC5\xBF\xC4\xB0\xE2\x84\xAA\xE2\x84\xAA\xC4\xB1\xC5\xBF", "SIKKIS"}, true, true},
        {"LongSBesideAnotherText", Charset::Utf8, "soss", {"\xC5\xBFos"}, false, true},
        {"FoldingToAsciiInTheText", Charset::Utf8, "\xE2\x84\xAA" "elvin", {"kelvin", "KELVIN", "\xE2\x84\xAA" "elvin"}, true, true},
        {"OhmSign", Charset::Utf8, "\xE2\x84\xA6", {"\xCF\x89", "\xCE\xA9"}, true, true},
        {"OtherAccent", Charset::Utf8, "caf\xC3\xA9", {"caf\xC3\xA8"}, false, true},
        {"WithoutTheLeadByte", Charset::Utf8, "caf\xC3\xA9", {"CAFE"}, false, false},
        {"MalformedByte", Charset::Utf8, "a\xE9" "b", {"A\xE9" "B"}, true, true},
        {"MalformedByteNotACharacter", Charset::Utf8, "a\xE9" "b", {"a\xC3\xA9" "b"}, false, false},
        {"Cp437AccentsKeepTheirCase", Charset::Cp437, "caf\x82", {"CAF\x90"}, false, false},
        {"Cp437Utf8ByteForByte", Charset::Cp437, "caf\xC3\xA9", {"CAF\xC3\x89"}, false, false},
        {"Cp437SameBytes", Charset::Cp437, "caf\xC3\xA9", {"CAF\xC3\xA9"}, true, true},
        // clang-format on
    };
    const std::string other = "OTHER,,O.ZIP,,1,B,930101,Other\n";
    const std::string longLine = "D,,L.ZIP,,1,B,930101,\"" + std::string(90, 'x') + "\"\n";
    ScratchDir dir;
    KeptSearch kept;
    selectionDate[0] = 0;
    for (const Case& c : cases) {
        CharsetFor charset(c.charset);
        for (const std::string& form : c.forms) {
            const std::string quoted = form.substr(0, form.size() - 1) + "\"" + form.back();
            for (const std::string& inside : {form, quoted}) {
                for (int shift = 0; shift < 64; ++shift) {
                    const std::string lines = longLine + "D,,S.ZIP,,1,B,930101," +
                                              std::string(shift, 'y') + "\n" +
                                              "D,,A.ZIP,,1,B,930101," + inside + "\r\n" + longLine;
                    std::strcpy(dataFilePath, dir.dos("cat.txt").c_str());
                    forgetHeldCases();
                    SCOPED_TRACE(std::string(c.name) + " " + inside + " " + std::to_string(shift));
                    Answers answers = askAboutData(dir, other, lines, other, c.entered, c.matches);
                    ASSERT_EQ(answers.loadStatus, 0) << c.name;
                    EXPECT_EQ(answers.matches, c.matches)
                        << c.name << " " << inside << " " << shift;
                    EXPECT_EQ(answers.mayMatch, c.mayMatch)
                        << c.name << " " << inside << " " << shift;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Searches in the running program. A search that goes on to other
// directories empties the key queue as it goes, so keys are queued after
// such a search only in a run of their own.

class FindCommand : public scenario::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        writeCatalogue(line("ALPHA", "ONE.ZIP", "1", "B", "930101", "Compression tool") +
                       line("ALPHA", "TWO.ZIP", "2", "B", "920315", "Readme for beginners") +
                       line("ALPHA", "THREE.ZIP", "3", "B", "930101", "Another readme") +
                       line("BETA", "BOLD.ZIP", "4", "B", "910101", "Bold") +
                       line("CHESS", "KNIGHT.ZIP", "5", "B", "940202", "Knight") +
                       line("CHESS", "ROOK.ZIP", "6", "B", "930203", "Readme viewer") +
                       line("DELTA", "D1.ZIP", "7", "B", "950101", "Delta") +
                       line("ECHO", "E1.ZIP", "8", "B", "960101", "Echo"));
    }

    struct Expected {
        bool fileList;
        std::string status;
        const char* highlightedName;  // the name that starts the highlighted row
        const char* message;
        long directoryIndex;  // of the highlighted directory
    };
    // Runs the keys from the start and compares the screen.
    void check(const char* name, const std::vector<uint16_t>& codes, const Expected& e) {
        headless::reset();
        keys(codes);
        ASSERT_EQ(run(), waitedForKey) << name;
        EXPECT_EQ(onFileList(), e.fileList) << name;
        EXPECT_EQ(headless::rowText(1), e.status) << name;
        std::vector<int> rows = highlightedRows();
        ASSERT_EQ(rows.size(), 1u) << name;
        EXPECT_EQ(headless::rowText(rows[0]).substr(1, std::strlen(e.highlightedName)),
                  e.highlightedName)
            << name;
        EXPECT_EQ(messageRow(), e.message) << name;
        EXPECT_EQ(directoryView.index, e.directoryIndex) << name;
    }
    static std::vector<uint16_t> find(std::vector<uint16_t> before, const std::string& text,
                                      std::vector<uint16_t> after = {}) {
        before.push_back(keys::F5);
        for (unsigned char ch : text) before.push_back(ch);
        before.push_back(keys::Enter);
        before.insert(before.end(), after.begin(), after.end());
        return before;
    }
};

const char* const question = "Search remaining directories (N/Y)?";

TEST_F(FindCommand, FromTheDirectoryList) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        Expected expected;
    } cases[] = {
        // clang-format off
        {"ReadMatchesReadme", find({}, "READ"), {true, statusLine("ALPHA", 3, 2), "TWO.ZIP", "", 0}},
        {"FirstFileOfTheHighlightedDirectory", find({}, "one.zip"), {true, statusLine("ALPHA", 3, 1), "ONE.ZIP", "", 0}},
        {"ThreeDirectoriesDown", find({}, "delta"), {true, statusLine("DELTA", 1, 1), "D1.ZIP", "", 3}},
        {"StartsAtTheHighlightedDirectory", find({keys::Down, keys::Down}, "readme"), {true, statusLine("CHESS", 2, 2), "ROOK.ZIP", "", 2}},
        {"DateSelectionHidesOlderFiles", find({keys::F2, '9', '3', keys::Enter}, "readme"), {true, statusLine("ALPHA", 2, 2, "93"), "THREE.ZIP", "", 0}},
        {"EscDuringTheSearch", find({}, "delta", {keys::Esc}), {false, statusLine(programTitle, 5, 1), "ALPHA", "Command canceled", 0}},
        {"DateSelectionLeavesOutTheFirstDirectories", find({keys::F2, '9', '4', keys::Enter}, "delta"), {true, statusLine("DELTA", 1, 1, "94"), "D1.ZIP", "", 1}},
        {"NotFound", find({keys::Down}, "zzz"), {false, statusLine(programTitle, 5, 2), "BETA", "Search string not found", 1}},
        {"LongerThanEveryField", find({}, std::string(46, 'e')), {false, statusLine(programTitle, 5, 1), "ALPHA", "Search string not found", 0}},
        {"EscAtThePrompt", {keys::Down, keys::F5, 'x', keys::Esc}, {false, statusLine(programTitle, 5, 2), "BETA", "Command canceled", 1}},
        {"EmptyEntry", {keys::F5, keys::Enter}, {false, statusLine(programTitle, 5, 1), "ALPHA", "Command canceled", 0}},
        {"NextBeforeAnyFind", {keys::F6}, {false, statusLine(programTitle, 5, 1), "ALPHA", "Search string not defined", 0}},
        {"NextAfterACancelledFindKeepsTheText", find({keys::Down, keys::Down}, "knight", {keys::Esc, keys::F5, 'z', keys::Esc, keys::F6}), {true, statusLine("CHESS", 2, 1), "KNIGHT.ZIP", "", 2}},
        // clang-format on
    };
    for (const Case& c : cases) check(c.name, c.keys, c.expected);
}

TEST_F(FindCommand, FromTheFileList) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        Expected expected;
    } cases[] = {
        // clang-format off
        {"NeverTheHighlightedFile", find({keys::Enter, keys::Down}, "readme"), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", "", 0}},
        {"NextMovesOn", find({keys::Enter}, "readme", {keys::F6}), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", "", 0}},
        {"NextAtTheEndAsks", find({keys::Enter}, "readme", {keys::F6, keys::F6}), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", question, 0}},
        {"YesSearchesOn", find({keys::Enter}, "readme", {keys::F6, keys::F6, 'Y'}), {true, statusLine("CHESS", 2, 2), "ROOK.ZIP", "", 2}},
        {"LastFileHighlightedAsksAtOnce", find({keys::Enter, keys::End}, "one.zip"), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", question, 0}},
        {"AnswerN", find({keys::Enter, keys::End}, "one.zip", {'n'}), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", "Search string not found", 0}},
        {"AnswerEsc", find({keys::Enter, keys::End}, "one.zip", {keys::Esc}), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", "Search string not found", 0}},
        {"EscDuringTheSearchOfTheRest", find({keys::Enter, keys::End}, "delta", {'y', keys::Esc}), {true, statusLine("ALPHA", 3, 3), "THREE.ZIP", "Command canceled", 0}},
        {"AnswerYThreeDirectoriesDown", find({keys::Enter, keys::End}, "delta", {'y'}), {true, statusLine("DELTA", 1, 1), "D1.ZIP", "", 3}},
        {"LastDirectoryDoesNotAsk", find({keys::End, keys::Enter}, "x"), {true, statusLine("ECHO", 1, 1), "E1.ZIP", "Search string not found", 4}},
        {"DateSelectionSkipsOlderFiles", find({keys::F2, '9', '3', keys::Enter, keys::Enter}, "beginners", {'y'}), {true, statusLine("ALPHA", 2, 1, "93"), "ONE.ZIP", "Search string not found", 0}},
        // clang-format on
    };
    for (const Case& c : cases) check(c.name, c.keys, c.expected);
}

// The search text as F5 receives it: typed characters arrive in the
// catalogue's character set (UTF-8 bytes, or code page 437 bytes).
TEST_F(FindCommand, CaseInTheCataloguesCharacterSet) {
    const std::string catalogue =
        line("ALPHA", "A.ZIP", "1", "B", "930101", "Menu du caf\xC3\xA9") +
        line("BETA", "B.ZIP", "1", "B", "930101", "\xC3\x84RZTE") +
        line("GAMMA", "G.ZIP", "1", "B", "930101", "K\xC4\xB0SS ME") +
        line("DELTA", "D.ZIP", "1", "B", "930101", "\xE6\x97\xA5\xE6\x9C\xAC") +
        line("ECHO", "E.ZIP", "1", "B", "930101", "Caf\x82 in code page 437");
    struct Case {
        const char* name;
        CharsetChoice charset;
        std::string text;
        Expected expected;
    } cases[] = {
        // clang-format off
        {"Utf8TwoByteLetter", CharsetChoice::Utf8, "CAF\xC3\x89", {true, statusLine("ALPHA", 1, 1), "A.ZIP", "", 0}},
        {"Utf8UpperCaseInTheCatalogue", CharsetChoice::Utf8, "\xC3\xA4rzte", {true, statusLine("BETA", 1, 1), "B.ZIP", "", 1}},
        {"Utf8FoldingToAscii", CharsetChoice::Utf8, "kiss", {true, statusLine("GAMMA", 1, 1), "G.ZIP", "", 2}},
        {"Utf8WithoutCase", CharsetChoice::Utf8, "\xE6\x9C\xAC", {true, statusLine("DELTA", 1, 1), "D.ZIP", "", 3}},
        {"Utf8OtherLetter", CharsetChoice::Utf8, "cafe", {false, statusLine(programTitle, 5, 1), "ALPHA", "Search string not found", 0}},
        {"Cp437SameBytes", CharsetChoice::Cp437, "caf\xC3\xA9", {true, statusLine("ALPHA", 1, 1), "A.ZIP", "", 0}},
        {"Cp437OnlyAToZ", CharsetChoice::Cp437, "CAF\xC3\x89", {false, statusLine(programTitle, 5, 1), "ALPHA", "Search string not found", 0}},
        {"Cp437Letter", CharsetChoice::Cp437, "CAF\x82", {true, statusLine("ECHO", 1, 1), "E.ZIP", "", 4}},
        // clang-format on
    };
    for (const Case& c : cases) {
        charsetChoice = c.charset;
        writeCatalogue(catalogue);
        check(c.name, find({}, c.text), c.expected);
    }
    charsetChoice = CharsetChoice::Auto;
}

TEST_F(FindCommand, AfterAMatchFurtherDownTheDirectoryListShowsItsDirectory) {
    keys({keys::Enter, keys::End, keys::F5});
    type("delta");
    keys({keys::Enter, 'y'});
    ASSERT_EQ(run(), waitedForKey);
    keys({keys::Esc});
    ASSERT_EQ(resume(runFileListScreen), scenario::returned);
    EXPECT_EQ(fileHead, nullptr);
    // The directory list screen redraws itself from this view.
    EXPECT_EQ(directoryView.index, 3);
    EXPECT_EQ(scenario::currentText(directoryView).substr(0, 5), "DELTA");
}

TEST_F(FindCommand, QuotesInsideTheMatchOfALaterDirectory) {
    writeCatalogue(line("FIRST", "F.ZIP", "1", "B", "930101", "Nothing here") +
                   line("SECOND", "S.ZIP", "1", "B", "930101", "A \"Re\"ad\"me\" file") +
                   line("THIRD", "T.ZIP", "1", "B", "930101", "Nothing"));
    keys({keys::F5});
    type("readme");
    keys({keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(headless::rowText(1), statusLine("SECOND", 1, 1));
    EXPECT_EQ(directoryView.index, 1);
}

TEST_F(FindCommand, AReadErrorStopsTheSearchAndChangesNothing) {
    ReadPathOnly readPath;           // read failures: the data file is read
    ASSERT_EQ(run(), waitedForKey);  // nothing of the data file is buffered yet
    faults::arm(faults::Kind::Read, 1, 5, true);
    keys({keys::Down, keys::F5});
    type("delta");
    keys({keys::Enter});
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    EXPECT_GE(faults::fired(faults::Kind::Read), 1);
    EXPECT_TRUE(onDirectoryList());
    EXPECT_EQ(messageRow(), "Access denied");
    EXPECT_EQ(headless::rowText(1), statusLine(programTitle, 5, 2));
    EXPECT_EQ(fileHead, nullptr);
}

}  // namespace
