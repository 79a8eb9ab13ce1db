/*
 * Feeds terminal input, as bytes with arrival times, to a key decoder and compares the events that
 * come out with a line of text. A decoder first gets its table of escape sequences and, in some
 * tests, other character settings; then addBytes hands it bytes, and decodeKeys turns what can be
 * decided at a given time into events. describe writes the events as text, so that a table row can
 * state a whole result as one string. The main table runs each row twice, decoding after each
 * chunk or only at the end, and expects the same events both ways.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/key_decoder.h"

namespace keyin = platform::keyin;
using namespace std::literals;

namespace {

// Nanoseconds in a millisecond, since the decoder takes its times in nanoseconds. The latest time
// used here is 1400 ms, or 1'400'000'000, which still fits a 32-bit long; times past 2147 ms would
// overflow one.
constexpr long ms = 1'000'000;

// Bytes that arrived together, and when (ms).
struct Chunk {
    // A view and not a C string, so that a chunk can hold a NUL: "\0"sv is one byte long, where a
    // plain "\0" would convert to an empty view. The view does not own its bytes; here they are
    // string literals, which outlive the tests.
    std::string_view bytes;
    long atMs;
};

// Joins the events with single spaces, in list order. An empty list gives an empty string, so ""
// as an expected result means that no event came at all.
std::string describe(const std::vector<keyin::Event>& events) {
    std::string text;
    // The longest item is a click with two ints of 11 characters each, 30 characters and the NUL,
    // so 32 bytes hold it. A longer format would be cut short by snprintf.
    char item[32];
    for (const keyin::Event& e : events) {
        switch (e.kind) {
            case keyin::EventKind::Key:
                // The padding keeps both bytes visible: a character has its code in the low byte
                // (0061 for a), a key without a character has it in the high byte (3b00 for F1).
                std::snprintf(item, sizeof item, "%04x", e.key);
                break;
            case keyin::EventKind::Repaint:
                std::snprintf(item, sizeof item, "repaint");
                break;
            case keyin::EventKind::Click:
                // The row comes first, although an SGR report sends the column first: ESC
                // [<0;10;3M is column 10, row 3, and reads click(3,10).
                std::snprintf(item, sizeof item, "click(%d,%d)", e.row, e.column);
                break;
            case keyin::EventKind::WheelUp:
                std::snprintf(item, sizeof item, "wheel-up");
                break;
            case keyin::EventKind::WheelDown:
                std::snprintf(item, sizeof item, "wheel-down");
                break;
            case keyin::EventKind::Suspend:
                std::snprintf(item, sizeof item, "suspend");
                break;
        }
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

// Each call builds a separate decoder, so pending bytes or settings changed in one case cannot
// reach the next.
keyin::KeyDecoder commonDecoder() {
    keyin::KeyDecoder d;  // chord window 25 ms
    keyin::addCommonSequences(d);
    return d;
}

// Feeds the chunks in order, decoding after each as the backend does when
// it reads them on time, then once more at readMs (the program busy until
// then: nothing was decoded in between when late is set).
std::string decodeAll(keyin::KeyDecoder& d, const std::vector<Chunk>& chunks, long readMs,
                      bool late) {
    // One list goes to every decodeKeys call, so it gathers the events of all chunks in the order
    // they were decided.
    std::vector<keyin::Event> events;
    for (const Chunk& c : chunks) {
        keyin::addBytes(d, c.bytes.data(), c.bytes.size(), c.atMs * ms);
        // Decoding at the very time of arrival leaves a chunk that is a lone ESC undecided; the
        // next chunk or the last call settles it.
        if (!late) keyin::decodeKeys(d, c.atMs * ms, events);
    }
    // readMs must lie at least a chord window after the last chunk, or an ESC at the end would
    // still be waiting and be missing from the text.
    keyin::decodeKeys(d, readMs * ms, events);
    return describe(events);
}

// A row must hold whether its chunks are read on time or late, so the result has to follow from
// the arrival times. ESC at 0 and 1 at 10 are within 25 ms and make the chord 3b00; with the 1 at
// 150 they are 001b 0031, even if both are first decoded at 1150.
struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    const char* keys;  // handed over, in order
};

// Octal escapes stop after three digits, so "\0331" is ESC and the character 1. A hex escape runs
// on through every hex digit that follows: Ctrl-Z before a b has to be "\032b", because "\x1ab"
// would be read as one number.
const Case cases[] = {
    // clang-format off
    // Chords against keys typed apart.
    {"Alt-1 (ESC and 1 together)", {{"\0331", 0}}, "3b00"},
    {"ESC, then 1 typed apart", {{"\033", 0}, {"1", 150}}, "001b 0031"},
    {"ESC, then 1 within the chord window", {{"\033", 0}, {"1", 10}}, "3b00"},
    {"Alt-0", {{"\0330", 0}}, "4400"},
    {"Alt-9", {{"\0339", 0}}, "4300"},
    {"Alt-n", {{"\033n", 0}}, "7600"},
    {"ESC, then n typed apart", {{"\033", 0}, {"n", 120}}, "001b 006e"},
    {"Alt-p, Alt-P", {{"\033p", 0}, {"\033P", 100}}, "8400 8400"},
    {"Alt-b, Alt-f (Ctrl-Left, Ctrl-Right)", {{"\033b", 0}, {"\033f", 100}}, "7300 7400"},
    {"ESC, then PgUp typed apart", {{"\033", 0}, {"\033[5~", 100}}, "001b 4900"},
    {"ESC, then PgDn typed apart", {{"\033", 0}, {"\033[6~", 100}}, "001b 5100"},
    {"ESC, then Alt-1 typed apart", {{"\033", 0}, {"\0331", 100}}, "001b 3b00"},
    {"ESC typed twice", {{"\033", 0}, {"\033", 100}}, "001b 001b"},
    {"two chords in one read", {{"\0331\0332", 0}}, "3b00 3c00"},
    {"keys typed apart, all read late", {{"\033", 0}, {"1", 100}, {"\033", 200}, {"n", 300}, {"x", 400}}, "001b 0031 001b 006e 0078"},
    // Alt-PgUp and Alt-PgDn: xterm's modifier 3 and rxvt's ESC prefix.
    {"xterm Alt-PgUp", {{"\033[5;3~", 0}}, "8400"},
    {"xterm Alt-PgDn", {{"\033[6;3~", 0}}, "7600"},
    {"rxvt Alt-PgUp", {{"\033\033[5~", 0}}, "8400"},
    {"rxvt Alt-Up has no alternative: ESC, then Up", {{"\033\033[A", 0}}, "001b 4800"},
    {"ESC, then rxvt Alt-PgDn", {{"\033\033\033[6~", 0}}, "001b 7600"},
    // ESC and what follows it at once that makes no known chord: ESC, then
    // that key, as a paste or a slow link delivers them in one read.
    {"ESC and Down", {{"\033\033[B", 0}}, "001b 5000"},
    {"ESC and Down, 10 ms apart", {{"\033", 0}, {"\033[B", 10}}, "001b 5000"},
    {"ESC and Down split after the second ESC", {{"\033\033", 0}, {"[B", 5}}, "001b 5000"},
    {"ESC and Down split inside the sequence", {{"\033\033[", 0}, {"B", 5}}, "001b 5000"},
    {"ESC and d", {{"\033d", 0}}, "001b 0064"},
    {"ESC and d, 10 ms apart", {{"\033", 0}, {"d", 10}}, "001b 0064"},
    {"ESC ESC", {{"\033\033", 0}}, "001b 001b"},
    {"ESC ESC, 10 ms apart", {{"\033", 0}, {"\033", 10}}, "001b 001b"},
    {"ESC ESC ESC", {{"\033\033\033", 0}}, "001b 001b 001b"},
    {"ESC ESC ESC, 10 ms apart", {{"\033", 0}, {"\033", 10}, {"\033", 20}}, "001b 001b 001b"},
    {"ESC ESC and d", {{"\033\033d", 0}}, "001b 001b 0064"},
    {"ESC, then Alt-1", {{"\033\0331", 0}}, "001b 3b00"},
    {"ESC and an unknown sequence: the ESC is kept", {{"\033\033[1;5X", 0}}, "001b"},
    {"ESC, an unknown sequence and a key", {{"\033\033[1;5Xq", 0}}, "001b 0071"},
    {"ESC and a mouse click", {{"\033\033[M !!", 0}}, "001b click(1,1)"},
    {"ESC and ENTER, ESC and Ctrl-L", {{"\033\r\033\x0c", 0}}, "001b 000d 001b repaint"},
    {"ESC and e acute (UTF-8)", {{"\033\xc3\xa9", 0}}, "001b 0082"},
    {"ESC and e acute split over two reads", {{"\033\xc3", 0}, {"\xa9", 3}}, "001b 0082"},
    {"ESC [ and ENTER, ESC O and ENTER", {{"\033[\r\033O\r", 0}}, "001b 005b 000d 001b 004f 000d"},
    {"a pasted text with ESCs in it", {{"a\033db\033\033[Bc\033n", 0}}, "0061 001b 0064 0062 001b 5000 0063 7600"},
    // Known sequences.
    {"F1 (SS3)", {{"\033OP", 0}}, "3b00"},
    {"F1 (Linux console)", {{"\033[[A", 0}}, "3b00"},
    {"F5 (Linux console)", {{"\033[[E", 0}}, "3f00"},
    {"F10", {{"\033[21~", 0}}, "4400"},
    {"Up, normal and application mode", {{"\033[A", 0}, {"\033OA", 50}}, "4800 4800"},
    {"Ctrl-PgDn", {{"\033[6;5~", 0}}, "7600"},
    {"Ctrl-PgUp (rxvt)", {{"\033[5^", 0}}, "8400"},
    {"Ctrl-Left (xterm, rxvt)", {{"\033[1;5D", 0}, {"\033Od", 50}}, "7300 7300"},
    {"keypad ENTER and 5 in application mode", {{"\033OM", 0}, {"\033Ou", 50}}, "000d 0035"},
    {"a sequence split over two reads", {{"\033[", 0}, {"6~", 5}}, "5100"},
    {"a sequence cut by a pause: Alt-[, then the rest typed", {{"\033[", 0}, {"6~", 200}}, "001b 005b 0036 007e"},
    // Sequences that map to nothing give nothing; Alt keys without an
    // alternative are ESC and the key.
    {"Shift-Up", {{"\033[1;2A", 0}, {"x", 0}}, "0078"},
    {"Ctrl-F5", {{"\033[15;5~", 0}}, ""},
    {"focus report", {{"\033[I", 0}}, ""},
    {"unknown sequence, then a key in the same read", {{"\033[99zq", 0}}, "0071"},
    {"colour report ended by BEL", {{"\033]11;rgb:0000/0000/0000\007a", 0}}, "0061"},
    {"title report ended by ST", {{"\033]l title\033\\b", 0}}, "0062"},
    {"device control string", {{"\033P1$r0m\033\\", 0}}, ""},
    {"an overlong sequence", {{"\033[111111111111111111111111111111111111111111111111111111111111111111111~", 0}}, ""},
    {"Alt-x", {{"\033x", 0}}, "001b 0078"},
    {"Alt-x, then y typed apart", {{"\033x", 0}, {"y", 100}}, "001b 0078 0079"},
    {"Alt-[", {{"\033[", 0}}, "001b 005b"},
    {"Alt-O", {{"\033O", 0}}, "001b 004f"},
    // Characters.
    {"letters", {{"ab", 0}}, "0061 0062"},
    {"ENTER, Ctrl-J, Backspace, DEL", {{"\r\n\b\x7f", 0}}, "000d 000d 0008 0008"},
    {"Ctrl-U, Tab", {{"\x15\t", 0}}, "0015 0009"},
    {"Ctrl-@", {{"\0"sv, 0}}, "0300"},
    {"Ctrl-L repaints", {{"\x0c", 0}}, "repaint"},
    {"Ctrl-Z suspends, between the keys typed around it", {{"a\032b", 0}}, "0061 suspend 0062"},
    {"ESC and Ctrl-Z together: ESC, then the suspend", {{"\033\x1a", 0}}, "001b suspend"},
    {"Delete", {{"\033[3~", 0}}, "5300"},
    {"e acute (UTF-8)", {{"\xc3\xa9", 0}}, "0082"},
    {"a box line (UTF-8)", {{"\xe2\x94\x82", 0}}, "00b3"},
    {"euro sign: no code page 437 byte", {{"\xe2\x82\xac", 0}}, ""},
    {"stray continuation byte", {{"\x80z", 0}}, "007a"},
    {"UTF-8 character split over two reads", {{"\xc3", 0}, {"\xa9", 3}}, "0082"},
    // The mouse, in both encodings.
    {"X10 press at 1,1", {{"\033[M !!", 0}}, "click(1,1)"},
    {"X10 release", {{"\033[M#!!", 0}}, ""},
    {"X10 wheel up", {{"\033[M`!!", 0}}, "wheel-up"},
    {"SGR press and release", {{"\033[<0;10;3M\033[<0;10;3m", 0}}, "click(3,10)"},
    {"SGR wheel down", {{"\033[<65;1;1M", 0}}, "wheel-down"},
    {"SGR motion", {{"\033[<32;5;5M", 0}}, ""},
    {"SGR right button", {{"\033[<2;5;5M", 0}}, ""},
    // clang-format on
};

// The gap rule holds inside sequences too: ESC [ at 0 and 6~ at 5 are one PgDn, 5100, but with 6~
// at 200 they are four typed keys, 001b 005b 0036 007e.
TEST(KeyDecoder, BytesWithArrivalTimesGiveKeysInOrder) {
    for (const Case& c : cases) {
        for (bool late : {false, true}) {
            keyin::KeyDecoder d = commonDecoder();
            // back() needs at least one chunk, so a row with an empty list is not allowed.
            long last = c.chunks.back().atMs;
            EXPECT_EQ(decodeAll(d, c.chunks, last + 1000, late), c.keys)
                << c.name << (late ? " (read late)" : " (read on time)");
            // An empty result alone would not show that the bytes were used up: an unknown or
            // overlong sequence has to leave the queue as well, or it would run into the next key.
            EXPECT_TRUE(d.pending.empty()) << c.name;
        }
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheChordWindow) {
    keyin::KeyDecoder d = commonDecoder();
    std::vector<keyin::Event> events;
    keyin::addBytes(d, "\033", 1, 100 * ms);
    // The deadline counts from the arrival of the ESC: 100 + 25 = 125 ms.
    EXPECT_EQ(keyin::decisionDue(d), 125 * ms);
    // Only 15 ms after the ESC a chord is still possible, so nothing may be handed over yet.
    keyin::decodeKeys(d, 110 * ms, events);
    EXPECT_EQ(describe(events), "");
    // The window is closed at exactly 125 ms, so a caller that sleeps until the due time gets the
    // key on its first try.
    keyin::decodeKeys(d, 125 * ms, events);
    EXPECT_EQ(describe(events), "001b");
    // With nothing left to decide there is no due time, which is given as -1.
    EXPECT_EQ(keyin::decisionDue(d), -1);
}

TEST(KeyDecoder, TheTableTakesTheFirstEntryForASequence) {
    keyin::KeyDecoder d;
    // Has to come before the common sequences, which hold ESC [ A as Up (4800). The earlier entry
    // wins, so the first key below is 5000; ESC [ 200z has no rival and works although it is added
    // last.
    keyin::addSequence(d, "\033[A", keys::Down);  // as a terminal description might say
    keyin::addCommonSequences(d);
    keyin::addSequence(d, "\033[200z", keys::F12);
    EXPECT_EQ(decodeAll(d, {{"\033[A\033[B\033[200z", 0}}, 1000, false), "5000 5000 8600");
}

TEST(KeyDecoder, SingleByteLocale) {
    keyin::KeyDecoder d = commonDecoder();
    d.utf8 = false;
    // The table is indexed by the byte less 0x80, and -1 marks a byte without a character.
    // Clearing it first makes 0xA4 give nothing below, while 0xE9 gives U+00E9, which is byte 82
    // in code page 437.
    d.highBytes.fill(-1);
    d.highBytes[0xE9 - 0x80] = 0xE9;  // Latin-1 e acute
    EXPECT_EQ(decodeAll(d, {{"\xe9\xa4", 0}}, 1000, false), "0082");
}

}  // namespace

namespace {

// A UTF-8 catalogue: typed characters past ASCII come as their UTF-8 bytes,
// one key each, from a UTF-8 terminal and from a single-byte one alike;
// characters that show as placeholders come not at all.
TEST(KeyDecoder, TypedCharactersAsUtf8Bytes) {
    // The same bytes c3 a9 give the single key 0082 when typedUtf8 is left unset, as in the tests
    // above; here each byte is a key of its own.
    const struct {
        const char* name;
        bool utf8Locale;
        const char* bytes;
        const char* keys;
    } cases[] = {
        {"two-byte", true, "\xc3\xa9", "00c3 00a9"},
        {"three-byte wide", true, "\xe4\xb8\xad", "00e4 00b8 00ad"},
        {"four-byte", true, "\xf0\x9f\x98\x80", "00f0 009f 0098 0080"},
        {"combining mark", true, "e\xcc\x81", "0065 00cc 0081"},
        {"ASCII as it is", true, "a", "0061"},
        {"a C1 control", true, "\xc2\x85", ""},
        {"a bidirectional control", true, "\xe2\x80\xae", ""},
        {"a line separator", true, "\xe2\x80\xa8", ""},
        {"a malformed byte", true, "\xff", ""},
        {"single-byte locale", false, "\xe9", "00c3 00a9"},
    };
    for (const auto& c : cases) {
        keyin::KeyDecoder d = commonDecoder();
        d.typedUtf8 = true;
        // The byte E9 takes two steps here: highBytes turns it into U+00E9, and that is written as
        // UTF-8, giving the two keys 00c3 00a9 from one byte read.
        if (!c.utf8Locale) {
            d.utf8 = false;
            d.highBytes.fill(-1);
            d.highBytes[0xE9 - 0x80] = 0xE9;  // Latin-1 e acute
        }
        EXPECT_EQ(decodeAll(d, {{c.bytes, 0}}, 1000, false), c.keys) << c.name;
    }
}

}  // namespace
