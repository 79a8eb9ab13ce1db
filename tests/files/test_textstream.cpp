// Text streams: the line readers over the data file (both must give the
// same lines), positions as byte offsets, seeking, the open modes and their
// statuses, and writing the log with a close that loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_test.h"
#include "files/fileservices.h"
#include "files/read_path.h"
#include "files/textstream.h"
#include "frame/program.h"
#include "frame/status.h"
#include "platform/faults.h"
#include "platform/platform.h"

namespace faults = platform::faults;

namespace {

// A line of n characters that shows where a piece was cut.
std::string pattern(size_t n, char first = 'a') {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += static_cast<char>(first + i % 26);
    return text;
}

// What one reader gives for each line of a stream: the text and the stream
// position before it was read.
struct Reading {
    std::vector<std::string> lines;
    std::vector<uint64_t> positions;
    uint64_t endPosition = 0;
};

Reading readAll(TextStream* stream, bool view) {
    Reading reading;
    char buffer[256];
    for (int guard = 0; guard < 100000; ++guard) {
        uint64_t position = textStreamPosition(stream);
        std::string line;
        if (view) {
            const char* text = nullptr;
            unsigned length = 0;
            EXPECT_EQ(readTextLineView(stream, &text, &length, buffer, sizeof buffer), 0);
            if (text == buffer && buffer[0] == endOfFileMark) break;
            line.assign(text, length);
        } else {
            std::memset(buffer, 'Q', sizeof buffer);
            EXPECT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
            if (buffer[0] == endOfFileMark) break;
            line = buffer;
        }
        reading.lines.push_back(line);
        reading.positions.push_back(position);
    }
    reading.endPosition = textStreamPosition(stream);
    return reading;
}

// n lines of lengths from 0 to 300, every third ending in LF alone, the
// others in CR LF: the text, and the lines and positions both readers must
// give for it (a line longer than 255 characters as two pieces).
struct LinesOfEveryLength {
    std::string content;
    std::vector<std::string> lines;
    std::vector<uint64_t> positions;
};
LinesOfEveryLength linesOfEveryLength(int n) {
    LinesOfEveryLength text;
    for (int i = 0; i < n; ++i) {
        std::string line =
            pattern(static_cast<size_t>(i * 37 % 301), static_cast<char>('A' + i % 20));
        text.positions.push_back(text.content.size());
        text.lines.push_back(line.substr(0, 255));
        if (line.size() > 255) {
            text.positions.push_back(text.content.size() + 255);
            text.lines.push_back(line.substr(255));
        }
        text.content += line + (i % 3 == 0 ? "\n" : "\r\n");
    }
    return text;
}

class TextStreams : public FileTest {
protected:
    // Both readers over the same fixture.
    void readBoth(const std::string& content, uint32_t bufferSize, Reading* byLine,
                  Reading* byView) {
        dir.write("data.txt", content);
        for (bool view : {false, true}) {
            TextStream* stream = nullptr;
            ASSERT_EQ(openTextStream(&stream, dir.dos("data.txt").c_str(), textRead, bufferSize),
                      0);
            ASSERT_NE(stream, nullptr);
            *(view ? byView : byLine) = readAll(stream, view);
            EXPECT_EQ(closeTextStream(&stream), 0);
        }
    }
    // Both readers over the same fixture, which must agree on every line,
    // its position and the end: the line reader's reading.
    Reading readAgreed(const std::string& content, uint32_t bufferSize = 0) {
        Reading byLine, byView;
        readBoth(content, bufferSize, &byLine, &byView);
        EXPECT_EQ(byView.lines, byLine.lines);
        EXPECT_EQ(byView.positions, byLine.positions);
        EXPECT_EQ(byView.endPosition, byLine.endPosition);
        return byLine;
    }
};

TEST_F(TextStreams, ReadsLinesInTextMode) {
    const std::string l300 = pattern(300), l255 = pattern(255, 'A'), l510 = pattern(510);
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"CrLf", "one\r\ntwo\r\n", {"one", "two"}},
        {"LfOnly", "one\ntwo\n", {"one", "two"}},
        {"EmptyLines", "\r\n\n\r\nx\n", {"", "", "", "x"}},
        {"CrInTheMiddle", "a\rb\r\nc\r\r\n\rd\n", {"ab", "c", "d"}},
        {"Byte26EndsTheData", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
        {"Byte26AtLineStart", "one\r\n\x1Atwo\r\n", {"one"}},
        {"NulBytes", std::string("a\0b\r\nc\n", 7), {"a", "c"}},
        {"Line300", l300 + "\r\nnext\r\n", {l300.substr(0, 255), l300.substr(255), "next"}},
        {"Line255", l255 + "\r\nnext\r\n", {l255, "next"}},
        {"Line255LfOnly", l255 + "\nnext", {l255, "next"}},
        {"Line255Last", l255 + "\r\n", {l255}},
        {"Line255ThenEmptyLine", l255 + "\r\n\r\nx", {l255, "", "x"}},
        {"Line510", l510 + "\r\nnext\r\n", {l510.substr(0, 255), l510.substr(255), "next"}},
        {"NoFinalLineEnd", "one\r\nlast", {"one", "last"}},
        {"Empty", "", {}},
        {"OnlyCarriageReturn", "\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAgreed(c.content).lines, c.lines);
    }
}

// After each line of 255 characters, from either reader: whether it was a
// piece of a longer line, also where the piece ends with the buffer (the
// default buffer holds 4096 bytes; the filler's lines are 3841 bytes).
TEST_F(TextStreams, TellsAPieceFromAWholeLine) {
    const std::string l255 = pattern(255), l300 = pattern(300), l510 = pattern(510);
    std::string filler = "\n";
    for (int i = 0; i < 384; ++i) filler += pattern(9) + "\n";
    struct Case {
        const char* name;
        std::string content;
        std::vector<bool> continues;  // after each line of 255 characters
    } cases[] = {
        // clang-format off
        {"Line300", l300 + "\r\nx\r\n", {true}},
        {"Line510", l510 + "\nx\n", {true, false}},
        {"Line255", l255 + "\r\nx", {false}},
        {"Line255LfOnly", l255 + "\nx", {false}},
        {"Line255AtTheEnd", l255, {false}},
        {"Line255ThenCarriageReturnAtTheEnd", l255 + "\r", {false}},
        {"Line255ThenByte26", l255 + "\x1a" "more\n", {false}},
        {"CarriageReturnsAfterThePiece", l255 + "\r\rx\n", {true}},
        {"Line300AtTheBufferEnd", filler + l300 + "\n", {true}},
        {"Line255AtTheBufferEnd", filler + l255 + "\nx\n", {false}},
        {"Line255CrLfAtTheBufferEnd", filler + l255 + "\r\nx\n", {false}},
        // clang-format on
    };
    for (const Case& c : cases) {
        dir.write("data.txt", c.content);
        for (bool view : {false, true}) {
            TextStream* stream = nullptr;
            ASSERT_EQ(openTextStream(&stream, dir.dos("data.txt").c_str(), textRead, 0), 0);
            std::vector<bool> continues;
            char buffer[256 + 64];
            for (int guard = 0; guard < 1000; ++guard) {
                const char* text = buffer;
                unsigned length = 0;
                if (view) {
                    EXPECT_EQ(readTextLineView(stream, &text, &length, buffer, 256), 0);
                } else {
                    EXPECT_EQ(readTextLine(stream, buffer, 256), 0);
                    length = static_cast<unsigned>(std::strlen(buffer));
                }
                if (text == buffer && buffer[0] == endOfFileMark) break;
                if (length == 255) continues.push_back(textLineContinues(stream));
            }
            EXPECT_EQ(continues, c.continues) << c.name << (view ? " (view)" : "");
            EXPECT_EQ(closeTextStream(&stream), 0);
        }
    }
}

TEST_F(TextStreams, PositionsAreByteOffsets) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<uint64_t> positions;
        uint64_t endPosition;
    } cases[] = {
        {"CrLf", "one\r\n\r\nthree\r\nlast", {0, 5, 7, 14}, 18},
        {"LfOnly", "one\n\nthree\nlast\n", {0, 4, 5, 11}, 16},
        {"LongLine", pattern(300) + "\r\nx\r\n", {0, 255, 302}, 305},
        {"Line255", pattern(255) + "\r\nx\r\n", {0, 257}, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading reading = readAgreed(c.content);
        EXPECT_EQ(reading.positions, c.positions);
        EXPECT_EQ(reading.endPosition, c.endPosition);
    }
}

// Carriage returns around the end of a 255-character piece: those before
// its last character are dropped from it; those after it go with it only
// when a line feed follows them, else the next piece begins at the first of
// them. Each case also comes after lines that put the piece's end at and
// about the end of the stream's first buffer, and with a run of carriage
// returns longer than the buffer.
TEST_F(TextStreams, CarriageReturnsAroundAPiecesEnd) {
    const std::string p254 = pattern(254), p255 = pattern(255), p256 = pattern(256);
    const std::string manyReturns(5000, '\r');
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
        std::vector<uint64_t> positions;
        uint64_t endPosition;
    } cases[] = {
        // clang-format off
        {"LoneCrAt254", p254 + "\rxy\r\nz\r\n", {p254 + "x", "y", "z"}, {0, 256, 259}, 262},
        {"LoneCrAt255", p255 + "\rxy\r\nz\r\n", {p255, "xy", "z"}, {0, 255, 260}, 263},
        {"LoneCrAt256", p256 + "\rxy\r\nz\r\n", {p255, p256.substr(255) + "xy", "z"}, {0, 255, 261}, 264},
        {"CrLfAt255", p255 + "\r\nxy\r\n", {p255, "xy"}, {0, 257}, 261},
        {"CrCrLfAt255", p255 + "\r\r\nxy\r\n", {p255, "xy"}, {0, 258}, 262},
        {"TwoLoneCrsAt255", p255 + "\r\rxy\n", {p255, "xy"}, {0, 255}, 260},
        {"LoneCrAt255LastByte", p255 + "\r", {p255}, {0}, 256},
        {"ManyCrsAt255ThenText", p255 + manyReturns + "xy\n", {p255, "xy"}, {0, 255}, 5258},
        {"ManyCrsAt255ThenLf", p255 + manyReturns + "\nxy\n", {p255, "xy"}, {0, 5256}, 5259},
        // clang-format on
    };
    // Lines of 100 bytes, then one that puts the case's byte 255 (the first
    // after a piece) at file offset 4096 - shift: just past the first
    // 4096-byte buffer, or among its last bytes.
    auto filler = [](int shift) {
        std::string text;
        for (int i = 0; i < 38; ++i) text += pattern(99) + "\n";
        return text + pattern(static_cast<size_t>(4096 - 255 - shift - 3800 - 1)) + "\n";
    };
    for (const Case& c : cases) {
        for (int shift : {-1, 0, 1, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " shift " + std::to_string(shift));
            const std::string before = shift < 0 ? "" : filler(shift);
            for (uint32_t bufferSize : {0u, 8000u}) {
                Reading byLine, byView;
                readBoth(before + c.content, bufferSize, &byLine, &byView);
                for (Reading* r : {&byLine, &byView}) {
                    const size_t skip = shift < 0 ? 0 : 39;
                    ASSERT_EQ(r->lines.size(), c.lines.size() + skip);
                    std::vector<std::string> lines(r->lines.begin() + skip, r->lines.end());
                    std::vector<uint64_t> positions;
                    for (size_t i = skip; i < r->positions.size(); ++i)
                        positions.push_back(r->positions[i] - before.size());
                    EXPECT_EQ(lines, c.lines) << bufferSize;
                    EXPECT_EQ(positions, c.positions) << bufferSize;
                    EXPECT_EQ(r->endPosition - before.size(), c.endPosition) << bufferSize;
                }
            }
        }
    }
}

// Lines of every length, with both line ends, over many refills of a small
// buffer: each line and its offset must come through whatever the buffer
// boundaries cut.
TEST_F(TextStreams, LinesAcrossBufferBoundaries) {
    const auto [content, lines, positions] = linesOfEveryLength(700);
    for (uint32_t bufferSize : {0u, 8000u}) {
        SCOPED_TRACE(bufferSize);
        const Reading reading = readAgreed(content, bufferSize);
        EXPECT_EQ(reading.lines, lines);
        EXPECT_EQ(reading.positions, positions);
    }
}

TEST_F(TextStreams, SeeksToByteOffsets) {
    dir.write("data.txt", "one\r\ntwo\r\nthree\r\n");
    TextStream* stream = nullptr;
    ASSERT_EQ(openTextStream(&stream, dir.path("data.txt").c_str(), textRead, 8000), 0);
    char buffer[256];
    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "one");
    EXPECT_EQ(seekTextStream(stream, 10), 0);
    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "three");
    EXPECT_EQ(seekTextStream(stream, 5), 0);
    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "two");
    // Beyond the end: no error, then the end mark.
    EXPECT_EQ(seekTextStream(stream, 100000), 0);
    EXPECT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], endOfFileMark);
    // Back from the end.
    EXPECT_EQ(seekTextStream(stream, 0), 0);
    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "one");
    EXPECT_EQ(closeTextStream(&stream), 0);
    EXPECT_EQ(stream, nullptr);
}

TEST_F(TextStreams, ReadFailuresAreReportedByBothReaders) {
    ReadPathOnly readPath;  // read failures: the data file is read
    installCriticalErrorHandler();
    dir.write("data.txt", "one\r\n");
    struct Case {
        const char* name;
        faults::Kind kind;
    } cases[] = {{"Device", faults::Kind::Device}, {"ReadError", faults::Kind::Read}};
    for (const Case& c : cases) {
        int16_t statuses[2];
        for (bool view : {false, true}) {
            TextStream* stream = nullptr;
            ASSERT_EQ(openTextStream(&stream, dir.path("data.txt").c_str(), textRead, 8000), 0);
            faults::arm(c.kind, 1, 5);
            char buffer[256];
            const char* line = nullptr;
            unsigned length = 9;
            statuses[view] = view ? readTextLineView(stream, &line, &length, buffer, sizeof buffer)
                                  : readTextLine(stream, buffer, sizeof buffer);
            faults::clear();
            EXPECT_EQ(buffer[0], endOfFileMark) << c.name << view;
            EXPECT_EQ(closeTextStream(&stream), 0);
        }
        EXPECT_EQ(statuses[1], statuses[0]) << c.name;
        EXPECT_NE(statuses[0], 0) << c.name;
        if (c.kind == faults::Kind::Device) {
            EXPECT_EQ(statuses[0], 21);
        }
    }
}

TEST_F(TextStreams, OpenStatuses) {
    std::filesystem::create_directory(dir.path("sub"));
    dir.write("cat.txt", "x\r\n");
    struct Case {
        const char* name;
        std::string path;
        unsigned mode;
        int16_t status;
    } cases[] = {
        {"ReadLowerCaseFileByUpperCasePath", dir.dos("cat.txt"), 0, 0},
        {"ReadMissingFile", dir.path("missing.txt"), 0, 2},
        {"ReadInMissingDirectory", dir.path("nodir/x.txt"), 0, 3},
        {"WriteInMissingDirectory", dir.path("nodir/x.txt"), 1, 522},
        {"AppendInMissingDirectory", dir.path("nodir/x.txt"), 2, 522},
        {"AppendCreatesTheFile", dir.path("sub/new.log"), 2, 0},
        {"WriteCreatesTheFile", dir.path("sub/other.log"), 1, 0},
        {"WriteToADirectory", dir.path("sub"), 1, 5},
    };
    TextStream sentinel;
    for (const Case& c : cases) {
        TextStream* stream = &sentinel;
        int16_t status = openTextStream(&stream, c.path.c_str(), c.mode, 8000);
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(stream != nullptr, status == 0) << c.name;
        if (status == 0 && stream) {
            EXPECT_TRUE(std::filesystem::exists(c.path) || c.mode == 0) << c.name;
            EXPECT_EQ(closeTextStream(&stream), 0) << c.name;
        }
    }
    // A device failure during the open.
    installCriticalErrorHandler();
    TextStream* failed = &sentinel;
    faults::arm(faults::Kind::Device, 1);
    EXPECT_EQ(openTextStream(&failed, dir.path("cat.txt").c_str(), textRead, 8000), 21);
    EXPECT_EQ(failed, nullptr);
    faults::clear();
    // A mode above 2 is refused before anything is written.
    TextStream* stream = &sentinel;
    EXPECT_EQ(openTextStream(&stream, dir.path("cat.txt").c_str(), 3, 8000), 801);
    EXPECT_EQ(stream, &sentinel);
}

TEST_F(TextStreams, WritesLineFeedsAsCrLf) {
    const std::string wide = pattern(600);
    TextStream* stream = nullptr;
    ASSERT_EQ(openTextStream(&stream, dir.path("new.log").c_str(), textWrite, 8000), 0);
    textStreamPrintf(stream, "a\nb %d\n", 5);
    textStreamPrintf(stream, "%s\n\n", wide.c_str());
    EXPECT_EQ(closeTextStream(&stream), 0);
    EXPECT_EQ(dir.read("new.log"), "a\r\nb 5\r\n" + wide + "\r\n\r\n");

    ASSERT_EQ(openTextStream(&stream, dir.path("new.log").c_str(), textAppend, 8000), 0);
    textStreamPrintf(stream, "more\n");
    EXPECT_EQ(closeTextStream(&stream), 0);
    EXPECT_EQ(dir.read("new.log"), "a\r\nb 5\r\n" + wide + "\r\n\r\nmore\r\n");

    ASSERT_EQ(openTextStream(&stream, dir.path("new.log").c_str(), textWrite, 0), 0);
    textStreamPrintf(stream, "fresh\n");
    EXPECT_EQ(closeTextStream(&stream), 0);
    EXPECT_EQ(dir.read("new.log"), "fresh\r\n");
}

TEST_F(TextStreams, CloseKeepsTheTextWhenWritingOutFails) {
    installCriticalErrorHandler();
    struct Fault {
        faults::Kind kind;
        int atCall;
        bool repeat;
        uint32_t amount;
    };
    struct Case {
        const char* name;
        std::vector<Fault> faults;
        int16_t status;
    } cases[] = {
        // clang-format off
        {"WriteFails", {{faults::Kind::Write, 1, false, 0}}, 5},
        {"DiskFull", {{faults::Kind::ShortWrite, 1, true, 0}}, 802},
        {"PartWrittenThenFails", {{faults::Kind::ShortWrite, 1, false, 3}, {faults::Kind::Write, 2, false, 0}}, 5},
        {"DeviceFails", {{faults::Kind::Device, 1, false, 0}}, 21},
        // clang-format on
    };
    for (const Case& c : cases) {
        TextStream* stream = nullptr;
        ASSERT_EQ(openTextStream(&stream, dir.path("out.log").c_str(), textWrite, 8000), 0)
            << c.name;
        textStreamPrintf(stream, "hello\nworld\n");
        for (const Fault& f : c.faults) faults::arm(f.kind, f.atCall, 5, f.repeat, f.amount);
        EXPECT_EQ(closeTextStream(&stream), c.status) << c.name;
        EXPECT_NE(stream, nullptr) << c.name;
        faults::clear();
        if (!stream) continue;
        // What was kept is written once, after what the disk already took.
        EXPECT_EQ(closeTextStream(&stream), 0) << c.name;
        EXPECT_EQ(stream, nullptr) << c.name;
        EXPECT_EQ(dir.read("out.log"), "hello\r\nworld\r\n") << c.name;
    }
    // Text written out and only the handle's close failing: the stream is
    // released all the same.
    TextStream* stream = nullptr;
    ASSERT_EQ(openTextStream(&stream, dir.path("out.log").c_str(), textWrite, 8000), 0);
    textStreamPrintf(stream, "last\n");
    faults::arm(faults::Kind::Close, 1, 5);
    EXPECT_EQ(closeTextStream(&stream), 802);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(dir.read("out.log"), "last\r\n");
}

TEST_F(TextStreams, TextTheDiskRefusesStaysBuffered) {
    const std::string line = pattern(3000);
    TextStream* stream = nullptr;
    ASSERT_EQ(openTextStream(&stream, dir.path("out.log").c_str(), textWrite, 0), 0);
    faults::arm(faults::Kind::ShortWrite, 1, 0, true, 0);
    for (int i = 0; i < 4; ++i) textStreamPrintf(stream, "%s\n", line.c_str());
    EXPECT_EQ(closeTextStream(&stream), 802);
    ASSERT_NE(stream, nullptr);
    faults::clear();
    EXPECT_EQ(closeTextStream(&stream), 0);
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += line + "\r\n";
    EXPECT_EQ(dir.read("out.log"), expected);
}

}  // namespace

// A data file cut short under a mapped stream: what was read before stays,
// and from the cut on every read and seek reports the change, never a line
// of the zeros that stand in for the bytes gone.
TEST_F(TextStreams, AMappedFileCutShortReportsTheChange) {
    MappedPathOnly mapped;
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\r\n";
    dir.write("data.txt", content);
    TextStream* stream = nullptr;
    ASSERT_EQ(openTextStream(&stream, dir.path("data.txt").c_str(), textRead, 8000), 0);
    ASSERT_NE(stream->view.data, nullptr) << "not mapped";
    char buffer[256];
    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "line 0");
    faults::arm(faults::Kind::CutMapped, 1, 0, false, 4096);
    const char* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(readTextBlock(stream, &data, &length), 0) << "cut, nothing past it read yet";
    ASSERT_EQ(length, content.size() - 8);
    EXPECT_EQ(data[100000], 0) << "a page past the cut";
    EXPECT_EQ(readTextBlockOn(stream, 64, &data, &length), status::dataFileChanged);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(seekTextStream(stream, 0), status::dataFileChanged);
    EXPECT_EQ(readTextLine(stream, buffer, sizeof buffer), status::dataFileChanged);
    EXPECT_EQ(buffer[0], endOfFileMark);
    const char* line = nullptr;
    unsigned size = 0;
    EXPECT_EQ(readTextLineView(stream, &line, &size, buffer, sizeof buffer),
              status::dataFileChanged);
    EXPECT_EQ(size, 0u);
    bufferedText(stream, &data, &length);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(textStreamCut(stream));
    EXPECT_EQ(closeTextStream(&stream), 0);
}

// A mapped stream read on gives back its file's pages well behind the
// reads, whichever reader reads: the view holds a few steps of them, not
// the file. Going back reads the same lines again, and a file cut short
// after its pages were given back reports the change as ever.
TEST_F(TextStreams, AMappedStreamGivesBackThePagesBehindItsReads) {
    MappedPathOnly mapped;
    struct Step {
        uint64_t before = mappedReleaseStep;
        ~Step() { mappedReleaseStep = before; }
    } restore;
    mappedReleaseStep = 1u << 16;  // a multiple of any page size
    const uint64_t piece = mappedReleaseStep / 4;
    std::string content;
    std::vector<std::string> lines;
    for (int i = 0; content.size() < 24 * mappedReleaseStep; ++i) {
        lines.push_back("line " + std::to_string(i) + " " + pattern(static_cast<size_t>(i % 70)));
        content += lines.back() + "\r\n";
    }
    // Written a page at a time: the kernel's cache holds it in small pieces,
    // and a read maps a few pages, not a large piece at once.
    std::FILE* out = std::fopen(dir.path("data.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::setvbuf(out, nullptr, _IONBF, 0);
    for (size_t at = 0; at < content.size(); at += 4096)
        std::fwrite(content.data() + at, 1, std::min<size_t>(4096, content.size() - at), out);
    std::fclose(out);
    // Most of a view resident at once, in kilobytes: the steps behind the
    // reads, the page read and the few the kernel maps around it.
    const long most = static_cast<long>(4 * mappedReleaseStep / 1024);
    for (int reader = 0; reader < 3; ++reader) {
        SCOPED_TRACE(reader);
        TextStream* stream = nullptr;
        ASSERT_EQ(openTextStream(&stream, dir.path("data.txt").c_str(), textRead, 8000), 0);
        ASSERT_NE(stream->view.data, nullptr) << "not mapped";
        long held = 0;
        std::string read;
        char buffer[256];
        if (reader == 2) {
            // Blocks of a few pages from one place after another, as Find's
            // pass takes them.
            for (uint64_t at = 0; at < content.size(); at += piece) {
                const char* data = nullptr;
                uint32_t length = 0;
                ASSERT_EQ(seekTextStream(stream, at), 0);
                ASSERT_EQ(readTextBlock(stream, &data, &length), 0);
                read.append(data, std::min<uint64_t>(length, piece));
                held = std::max(held, residentKb(stream->view.data));
            }
            EXPECT_EQ(read, content);
        } else {
            Reading reading;
            for (size_t i = 0; i < lines.size(); ++i) {
                const char* line = buffer;
                unsigned length = 0;
                if (reader == 0) {
                    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
                    length = static_cast<unsigned>(std::strlen(buffer));
                } else {
                    ASSERT_EQ(readTextLineView(stream, &line, &length, buffer, sizeof buffer), 0);
                }
                reading.lines.emplace_back(line, length);
                if (i % 256 == 0) held = std::max(held, residentKb(stream->view.data));
            }
            EXPECT_EQ(reading.lines, lines);
        }
        EXPECT_GT(held, 0);
        EXPECT_LE(held, most);
        EXPECT_EQ(seekTextStream(stream, 0), 0);
        EXPECT_LE(residentKb(stream->view.data), static_cast<long>(mappedReleaseStep / 1024));
        EXPECT_EQ(readAll(stream, true).lines, lines);
        EXPECT_EQ(closeTextStream(&stream), 0);
    }

    TextStream* stream = nullptr;
    ASSERT_EQ(openTextStream(&stream, dir.path("data.txt").c_str(), textRead, 8000), 0);
    EXPECT_EQ(readAll(stream, true).lines, lines);
    std::filesystem::resize_file(dir.path("data.txt"), piece);
    ASSERT_EQ(seekTextStream(stream, 0), 0);
    char buffer[256];
    ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer, lines[0]);
    const char* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(readTextBlock(stream, &data, &length), 0);
    volatile const char* bytes = data;
    EXPECT_EQ(bytes[20 * mappedReleaseStep], 0) << "a page given back, past the cut";
    EXPECT_EQ(seekTextStream(stream, 0), status::dataFileChanged);
    EXPECT_EQ(closeTextStream(&stream), 0);
}

// A mapped file larger than the stream's window is read through a window
// that moves on: both readers give every line and its offset across the
// window's ends, seeks go anywhere in the file and back, and a block holds
// at most the window.
TEST_F(TextStreams, AMappedFileThroughAMovingWindow) {
    MappedPathOnly mapped;
    struct Window {
        uint32_t before = mappedWindow;
        ~Window() { mappedWindow = before; }
    } restore;
    const auto [content, lines, positions] = linesOfEveryLength(400);
    for (uint32_t window : {100u, 257u, 4096u}) {
        SCOPED_TRACE(window);
        mappedWindow = window;
        const Reading reading = readAgreed(content, 8000);
        EXPECT_EQ(reading.lines, lines);
        EXPECT_EQ(reading.positions, positions);

        TextStream* stream = nullptr;
        ASSERT_EQ(openTextStream(&stream, dir.dos("data.txt").c_str(), textRead, 8000), 0);
        ASSERT_NE(stream->view.data, nullptr) << "not mapped";
        char buffer[256];
        for (size_t i : {lines.size() - 1, size_t{0}, lines.size() / 2, size_t{1}}) {
            EXPECT_EQ(seekTextStream(stream, positions[i]), 0);
            ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
            EXPECT_EQ(buffer, lines[i]) << i;
        }
        const char* data = nullptr;
        uint32_t length = 0;
        EXPECT_EQ(seekTextStream(stream, positions[100]), 0);
        ASSERT_EQ(readTextBlock(stream, &data, &length), 0);
        EXPECT_LE(length, window);
        EXPECT_EQ(std::string(data, length), content.substr(positions[100], length));
        // The block's last 10 bytes again, the next ones after them.
        ASSERT_EQ(readTextBlockOn(stream, 10, &data, &length), 0);
        EXPECT_EQ(std::string(data, length), content.substr(positions[100] + window - 10, length));
        EXPECT_EQ(seekTextStream(stream, content.size() + 5), 0);
        ASSERT_EQ(readTextLine(stream, buffer, sizeof buffer), 0);
        EXPECT_EQ(buffer[0], endOfFileMark);
        EXPECT_EQ(closeTextStream(&stream), 0);
    }
}

// Offsets past 4 GiB, in a sparse file of a little more: the seek and the
// positions after it are 64-bit on the mapped and on the read path alike.
TEST_F(TextStreams, OffsetsPast4GiB) {
    const uint64_t far = (uint64_t{1} << 32) + 4093;  // the line crosses a page
    const std::string tail = "far line\r\nlast\r\n";
    {
        std::ofstream out(dir.path("data.txt"), std::ios::binary);
        out.seekp(static_cast<std::streamoff>(far));
        out << tail;
    }
    std::error_code error;
    if (std::filesystem::file_size(dir.path("data.txt"), error) != far + tail.size())
        GTEST_SKIP() << "no sparse files here";
    for (bool read : {false, true}) {
        SCOPED_TRACE(read ? "read" : "mapped");
        ReadPathOnly path(read);
        TextStream* stream = nullptr;
        ASSERT_EQ(openTextStream(&stream, dir.dos("data.txt").c_str(), textRead, 8000), 0);
        EXPECT_EQ(stream->view.data == nullptr, read);
        EXPECT_EQ(seekTextStream(stream, far), 0);
        EXPECT_EQ(textStreamPosition(stream), far);
        Reading reading = readAll(stream, read);
        EXPECT_EQ(reading.lines, (std::vector<std::string>{"far line", "last"}));
        EXPECT_EQ(reading.positions, (std::vector<uint64_t>{far, far + 10}));
        EXPECT_EQ(reading.endPosition, far + tail.size());
        uint16_t time = 0, date = 0;
        uint64_t size = 0;
        EXPECT_EQ(fileStamp(stream->handle, &time, &date, &size), 0);
        EXPECT_EQ(size, far + tail.size());
        EXPECT_EQ(closeTextStream(&stream), 0);
    }
}
