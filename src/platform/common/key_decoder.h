// The terminal's bytes as keys, in the order typed. Bytes come in with the
// time they arrived (not the time they were read); bytes that arrived
// within the chord window of the one before belong to one key: an escape
// sequence, a UTF-8 character, or ESC and a key pressed together (Alt). ESC
// and a key typed apart stay two keys, however late the program reads them.
// Only an Alt key with an alternative is taken as one: ESC followed that
// fast by any other key, by another ESC or by an escape sequence is ESC and
// then that key. An escape sequence that the table does not hold gives no
// key at all (an ESC before it is still ESC). Pure: no terminal, no clock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace platform::keyin {

// What the bytes gave.
enum class EventKind {
    Key,      // key: a keystroke to hand over
    Repaint,  // Ctrl-L: the screen is drawn again, nothing is handed over
    Click,    // a left button press at row, column (1-based)
    WheelUp,
    WheelDown,
    Suspend,  // Ctrl-Z: the program stops until continued, nothing is handed over
};

struct Event {
    EventKind kind = EventKind::Key;
    Key key = 0;
    int row = 0, column = 0;
};

struct Sequence {
    std::string bytes;  // ESC first
    Key key;
};

struct KeyDecoder {
    // Bytes that arrived less than this after the one before belong to it.
    long chordNs = 25'000'000;
    // Bytes 128-255 are UTF-8; else each is a character of its own, with
    // the code point in highBytes (-1: none).
    bool utf8 = true;
    std::array<int32_t, 128> highBytes{};
    // How typed characters past ASCII are handed over: as the code page 437
    // byte (none without one), or as the bytes of their UTF-8 form, one key
    // each (none for a character that is not sent to a terminal as it is).
    bool typedUtf8 = false;
    // Escape sequences and their keys; the first entry for a sequence wins.
    std::vector<Sequence> sequences;
    // Bytes not yet decided, each with its arrival time (ns, any clock).
    std::string pending;
    std::vector<long> arrived;
    // A control sequence past the length limit: its remaining parameter
    // bytes and its final byte are swallowed as they come.
    bool skipping = false;
};

// Adds a sequence to the table unless it holds one for those bytes already.
void addSequence(KeyDecoder& decoder, std::string_view bytes, Key key);
// The forms that xterm, rxvt, the Linux console, screen, tmux and the VT
// terminals send for the keys the program knows, with Ctrl and Alt variants.
void addCommonSequences(KeyDecoder& decoder);
// Bytes read from the terminal at one time.
void addBytes(KeyDecoder& decoder, const char* bytes, size_t count, long arrivedNs);
// Decodes what is decided at nowNs (bytes that may still get a follower
// within the chord window wait) and appends the events, in the order typed.
void decodeKeys(KeyDecoder& decoder, long nowNs, std::vector<Event>& events);
// When the waiting bytes will be decided without more input, or -1 when
// none wait.
long decisionDue(const KeyDecoder& decoder);

}  // namespace platform::keyin
