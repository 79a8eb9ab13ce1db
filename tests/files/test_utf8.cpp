// UTF-8 decoding and the well-formedness check over pieces.
#include <gtest/gtest.h>

#include <string>

#include "files/utf8.h"

namespace {

// The pointer is good only while the string lives. A temporary built from a literal in the
// argument list lasts until the end of that full expression, so the call can still read it.
const unsigned char* bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(Utf8, DecodesWellFormedSequencesOnly) {
    struct Case {
        const char* name;
        // Adjacent literals such as "\xC3" "A" end the hex escape, which would otherwise take the
        // A as another digit.
        std::string text;
        int length;  // 0: no well-formed sequence
        char32_t codePoint;
    } cases[] = {
        // clang-format off
        {"ascii", "A", 1, U'A'},
        {"two bytes", "\xC3\xA9", 2, U'é'},
        {"three bytes", "\xE2\x80\x93", 3, U'–'},
        {"wide", "\xE6\x97\xA5", 3, U'日'},
        {"four bytes", "\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"C1 control", "\xC2\x85", 2, U'\u0085'},
        {"last code point", "\xF4\x8F\xBF\xBF", 4, U'\U0010FFFF'},
        {"stray continuation", "\xA9", 0, 0},
        {"lead without continuation", "\xC3" "A", 0, 0},
        {"cut", "\xE2\x80", 0, 0},
        {"overlong two", "\xC1\x81", 0, 0},
        {"overlong three", "\xE0\x80\xAF", 0, 0},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"F5 and up", "\xF5\x80\x80\x80", 0, 0},
        {"code page 437 e acute", "\x82", 0, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        char32_t got = 0;
        // The size is exactly that of the text, so the row "cut" offers two bytes of a three-byte
        // sequence and expects 0.
        EXPECT_EQ(decodeUtf8(bytes(c.text), c.text.size(), &got), c.length) << c.name;
        // Rows of length 0 have no code point to compare or encode; the others also go back
        // through the encoder and must give the same bytes.
        if (c.length) {
            EXPECT_EQ(got, c.codePoint) << c.name;
            unsigned char encoded[4];
            size_t length = encodeUtf8(c.codePoint, encoded);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(encoded), length), c.text) << c.name;
            EXPECT_EQ(utf8SequenceLength(encoded[0]), c.length) << c.name;
        }
    }
}

TEST(Utf8, TheCheckGivesOneAnswerWhereverTheTextIsCut) {
    struct Case {
        const char* name;
        std::string text;
        // A sequence still incomplete at the end is not malformed: "abc\xC3" sets only sawHigh.
        bool sawHigh, malformed;
    } cases[] = {
        // clang-format off
        {"ascii only", "GAMES/,CARDS,SOLITR.ZIP,,1,B,920314,x\r\n", false, false},
        {"utf-8", "MUSIK/,\xC3\x84RZTE,caf\xC3\xA9.mp3,,1,F,240101,\xE2\x80\x93 \xF0\x9F\x98\x80\n", true, false},
        {"code page 437", "CAF\x82.ZIP,,1,B,920314,na\x8Bve\r\n", true, true},
        {"a cut sequence inside", "ab\xE2\x80" "cd", true, true},
        {"overlong across a cut", "x\xE0\x80\xAFy", true, true},
        {"a lead byte at the very end", "abc\xC3", true, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            // Both bounds are inclusive, so empty pieces occur at the start, middle and end; a
            // text of 4 bytes gives 15 splits.
            for (size_t second = cut; second <= c.text.size(); ++second) {
                // One check carries its state through the three pieces, which must come in order:
                // with C3 | A9, the A9 would be a stray continuation without the C3 before it.
                // Each split starts with a fresh one.
                Utf8Check check;
                checkUtf8(&check, bytes(c.text), cut);
                checkUtf8(&check, bytes(c.text) + cut, second - cut);
                checkUtf8(&check, bytes(c.text) + second, c.text.size() - second);
                EXPECT_EQ(check.sawHigh, c.sawHigh)
                    << c.name << " cut at " << cut << ", " << second;
                EXPECT_EQ(check.malformed, c.malformed)
                    << c.name << " cut at " << cut << ", " << second;
            }
        }
    }
}

TEST(Utf8, ASampleThatBeginsInsideACharacterPassesItsContinuations) {
    EXPECT_EQ(skipContinuations(bytes("\xA9xyz"), 4), 1u);
    EXPECT_EQ(skipContinuations(bytes("\x9F\x98\x80z"), 4), 3u);
    EXPECT_EQ(skipContinuations(bytes("abc"), 3), 0u);
    // At most three bytes are passed, the most that can follow a lead byte, so the fourth
    // continuation is left for the check.
    EXPECT_EQ(skipContinuations(bytes("\x80\x80\x80\x80"), 4), 3u);
}

}  // namespace
