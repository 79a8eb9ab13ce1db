#include "platform/common/key_decoder.h"

#include "platform/common/terminal_map.h"
#include "platform/unicode.h"

namespace platform::keyin {

namespace {

constexpr char esc = 0x1B;
// Longest control sequence and control string taken; longer ones are
// swallowed in pieces.
constexpr size_t sequenceLimit = 64;
constexpr size_t stringLimit = 4096;

// Whether byte j belongs to the key that the bytes before it began.
enum class Next { Joined, Wait, Ended };

Next nextByte(const KeyDecoder& d, size_t j, long now) {
    if (j < d.pending.size())
        return d.arrived[j] - d.arrived[j - 1] < d.chordNs ? Next::Joined : Next::Ended;
    return now - d.arrived[j - 1] < d.chordNs ? Next::Wait : Next::Ended;
}

uint8_t byteAt(const KeyDecoder& d, size_t j) {
    return static_cast<uint8_t>(d.pending[j]);
}

// One decided piece of input: its length in bytes and what it gave.
struct Piece {
    bool wait = false;  // undecided until more bytes come or the window passes
    size_t length = 0;
    bool hasEvent = false;
    Event event;
    bool skipRest = false;  // a sequence past the limit: swallow what is left of it
    // A typed character as its UTF-8 bytes: the keys after event's.
    uint8_t moreKeys = 0;
    Key more[3] = {};
};

Piece waitForMore() {
    Piece p;
    p.wait = true;
    return p;
}

Piece nothing(size_t length) {
    Piece p;
    p.length = length;
    return p;
}

Piece keyPiece(size_t length, Key key) {
    Piece p;
    p.length = length;
    p.hasEvent = true;
    p.event.key = key;
    return p;
}

// ESC on its own: the bytes after it are decoded afresh, as if typed apart.
Piece escOnly() {
    return keyPiece(1, keys::Esc);
}

Piece eventPiece(size_t length, EventKind kind, int row = 0, int column = 0) {
    Piece p;
    p.length = length;
    p.hasEvent = true;
    p.event.kind = kind;
    p.event.row = row;
    p.event.column = column;
    return p;
}

// A character starting at i: its length and code point (-1: none).
struct Character {
    bool wait = false;
    size_t length = 1;
    int32_t codePoint = -1;
};

Character characterAt(const KeyDecoder& d, size_t i, long now) {
    Character c;
    uint8_t b = byteAt(d, i);
    if (b < 0x80) {
        c.codePoint = b;
        return c;
    }
    if (!d.utf8) {
        c.codePoint = d.highBytes[b - 0x80];
        return c;
    }
    size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (length == 0) return c;  // a stray continuation or an invalid lead byte
    int32_t codePoint = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < length; ++k) {
        Next n = nextByte(d, i + k, now);
        if (n == Next::Wait) {
            c.wait = true;
            return c;
        }
        uint8_t more = n == Next::Joined ? byteAt(d, i + k) : 0;
        if (n == Next::Ended || (more & 0xC0) != 0x80) {
            c.length = k;
            return c;
        }
        codePoint = (codePoint << 6) | (more & 0x3F);
    }
    c.length = length;
    c.codePoint = codePoint;
    return c;
}

// The keystroke of a typed character, or -1.
int characterKey(int32_t codePoint) {
    switch (codePoint) {
        case '\r':
        case '\n':
            return keys::Enter;
        case 0x7F:
        case 0x08:
            return keys::Backspace;
        case 0x00:
            return keys::CtrlSpace;
        default:
            break;
    }
    if (codePoint < 0) return -1;
    if (codePoint < 0x7F) return codePoint;
    int byte = termmap::unicodeToCp437(static_cast<char32_t>(codePoint));
    return byte >= 0x80 ? byte : -1;
}

// Alt and a character: the alternatives for keys that terminals keep.
int altKey(int32_t codePoint) {
    if (codePoint >= '1' && codePoint <= '9') return keys::functionKey(codePoint - '0');
    switch (codePoint) {
        case '0':
            return keys::F10;
        case 'n':
        case 'N':
            return keys::CtrlPgDn;
        case 'p':
        case 'P':
            return keys::CtrlPgUp;
        case 'b':
        case 'B':
            return keys::CtrlLeft;
        case 'f':
        case 'F':
            return keys::CtrlRight;
        default:
            return -1;
    }
}

Piece lookUp(const KeyDecoder& d, size_t i, size_t length) {
    std::string_view bytes(d.pending.data() + i, length);
    for (const Sequence& s : d.sequences)
        if (s.bytes == bytes) return keyPiece(length, s.key);
    return nothing(length);
}

// A mouse report: button code as xterm numbers it, 1-based position.
Piece mouse(size_t length, int code, int column, int row, bool release) {
    if (release || (code & 32)) return nothing(length);  // releases and motion
    if (code & 64) {
        if ((code & 3) == 0) return eventPiece(length, EventKind::WheelUp);
        if ((code & 3) == 1) return eventPiece(length, EventKind::WheelDown);
        return nothing(length);
    }
    if ((code & 3) == 0) return eventPiece(length, EventKind::Click, row, column);
    return nothing(length);
}

// ESC [ < code ; column ; row M (press) or m (release).
Piece sgrMouse(const KeyDecoder& d, size_t i, size_t length) {
    int values[3] = {0, 0, 0};
    int at = 0;
    for (size_t k = i + 3; k + 1 < i + length; ++k) {
        char c = d.pending[k];
        if (c == ';') {
            if (++at > 2) return nothing(length);
        } else if (c >= '0' && c <= '9') {
            if (values[at] < 100000) values[at] = values[at] * 10 + (c - '0');
        } else {
            return nothing(length);
        }
    }
    if (at != 2) return nothing(length);
    return mouse(length, values[0], values[1], values[2], d.pending[i + length - 1] == 'm');
}

// ESC [ ... to its final byte.
Piece controlSequence(const KeyDecoder& d, size_t i, long now) {
    size_t j = i + 2;
    Next n = nextByte(d, j, now);
    if (n == Next::Wait) return waitForMore();
    if (n == Next::Ended) return escOnly();  // Alt-[
    if (byteAt(d, j) == '[') {
        // The Linux console's F1 to F5: ESC [ [ and one letter.
        n = nextByte(d, j + 1, now);
        if (n == Next::Wait) return waitForMore();
        if (n == Next::Ended) return nothing(j + 1 - i);
        return lookUp(d, i, j + 2 - i);
    }
    if (byteAt(d, j) == 'M') {
        // X10 mouse report: three raw bytes follow.
        for (size_t k = 1; k <= 3; ++k) {
            n = nextByte(d, j + k, now);
            if (n == Next::Wait) return waitForMore();
            if (n == Next::Ended) return nothing(j + k - i);
        }
        int code = byteAt(d, j + 1) - 32;
        return mouse(j + 4 - i, code, byteAt(d, j + 2) - 32, byteAt(d, j + 3) - 32,
                     (code & 3) == 3 && !(code & 64));
    }
    for (size_t k = j;; ++k) {
        if (k > j) {
            n = nextByte(d, k, now);
            if (n == Next::Wait) return waitForMore();
            if (n == Next::Ended) return nothing(k - i);
        }
        uint8_t b = byteAt(d, k);
        if (k - i >= sequenceLimit && b >= 0x20 && b <= 0x3F) {
            Piece p = nothing(k - i);
            p.skipRest = true;
            return p;
        }
        if (b >= 0x20 && b <= 0x3F) continue;  // parameters and intermediates
        if (b >= 0x40 && b <= 0x7E) {
            size_t length = k + 1 - i;
            if (byteAt(d, j) == '<' && (b == 'M' || b == 'm')) return sgrMouse(d, i, length);
            return lookUp(d, i, length);
        }
        // Not part of a sequence: it starts anew (straight after ESC [, that
        // is ESC, then '[' and the byte).
        return k == j ? escOnly() : nothing(k - i);
    }
}

// ESC O and one byte.
Piece singleShift(const KeyDecoder& d, size_t i, long now) {
    Next n = nextByte(d, i + 2, now);
    if (n == Next::Wait) return waitForMore();
    uint8_t b = n == Next::Joined ? byteAt(d, i + 2) : 0;
    if (n == Next::Ended || b < 0x20 || b > 0x7E) return escOnly();  // Alt-O
    return lookUp(d, i, 3);
}

// ESC ] (and P, _, ^, X): a control string, to BEL or ESC backslash.
Piece controlString(const KeyDecoder& d, size_t i, long now) {
    for (size_t k = i + 2;; ++k) {
        Next n = nextByte(d, k, now);
        if (n == Next::Wait) return waitForMore();
        if (n == Next::Ended || k - i >= stringLimit) return nothing(k - i);
        uint8_t b = byteAt(d, k);
        if (b == 0x07) return nothing(k + 1 - i);
        if (b == esc) {
            n = nextByte(d, k + 1, now);
            if (n == Next::Wait) return waitForMore();
            if (n == Next::Joined && byteAt(d, k + 1) == '\\') return nothing(k + 2 - i);
            return nothing(k - i);
        }
    }
}

// Alt and a character; one without an alternative is ESC, then the character.
Piece altPiece(const KeyDecoder& d, size_t i, long now) {
    Character c = characterAt(d, i + 1, now);
    if (c.wait) return waitForMore();
    int key = altKey(c.codePoint);
    return key >= 0 ? keyPiece(1 + c.length, static_cast<Key>(key)) : escOnly();
}

Piece escapeAt(const KeyDecoder& d, size_t i, long now) {
    Next n = nextByte(d, i + 1, now);
    if (n == Next::Wait) return waitForMore();
    if (n == Next::Ended) return keyPiece(1, keys::Esc);
    // ESC and one character with nothing after it: Alt and that character,
    // although it could begin a sequence (ESC, then the character, when Alt
    // gives it no alternative).
    n = nextByte(d, i + 2, now);
    if (n == Next::Wait) return waitForMore();
    if (n == Next::Ended) return altPiece(d, i, now);
    switch (byteAt(d, i + 1)) {
        case '[':
            return controlSequence(d, i, now);
        case 'O':
            return singleShift(d, i, now);
        case ']':
        case 'P':
        case '_':
        case '^':
        case 'X':
            return controlString(d, i, now);
        case esc: {
            // ESC before a sequence: the key with Alt (rxvt's Alt-PgUp). Any
            // other is ESC, then what the second ESC begins.
            n = nextByte(d, i + 2, now);
            if (n == Next::Wait) return waitForMore();
            uint8_t b = n == Next::Joined ? byteAt(d, i + 2) : 0;
            if (b != '[' && b != 'O') return escOnly();
            Piece inner = escapeAt(d, i + 1, now);
            if (inner.wait) return inner;
            if (inner.hasEvent && inner.event.kind == EventKind::Key) {
                if (inner.event.key == keys::PgUp)
                    return keyPiece(inner.length + 1, keys::CtrlPgUp);
                if (inner.event.key == keys::PgDn)
                    return keyPiece(inner.length + 1, keys::CtrlPgDn);
            }
            return escOnly();
        }
        default:
            return altPiece(d, i, now);
    }
}

// A character past ASCII typed into a UTF-8 catalogue: its bytes.
Piece utf8Piece(size_t length, int32_t codePoint) {
    auto c = static_cast<char32_t>(codePoint);
    if (!platform::sentAsItself(c)) return nothing(length);
    uint8_t bytes[4];
    int n;
    if (c < 0x800) {
        bytes[0] = static_cast<uint8_t>(0xC0 | c >> 6);
        n = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<uint8_t>(0xE0 | c >> 12);
        n = 3;
    } else {
        bytes[0] = static_cast<uint8_t>(0xF0 | c >> 18);
        n = 4;
    }
    for (int k = 1; k < n; ++k)
        bytes[k] = static_cast<uint8_t>(0x80 | ((c >> (6 * (n - 1 - k))) & 0x3F));
    Piece p = keyPiece(length, bytes[0]);
    p.moreKeys = static_cast<uint8_t>(n - 1);
    for (int k = 1; k < n; ++k) p.more[k - 1] = bytes[k];
    return p;
}

Piece pieceAt(const KeyDecoder& d, size_t i, long now) {
    if (d.pending[i] == esc) return escapeAt(d, i, now);
    Character c = characterAt(d, i, now);
    if (c.wait) return waitForMore();
    if (c.codePoint == 0x0C) return eventPiece(c.length, EventKind::Repaint);
    if (c.codePoint == 0x1A) return eventPiece(c.length, EventKind::Suspend);
    if (d.typedUtf8 && c.codePoint >= 0x80) return utf8Piece(c.length, c.codePoint);
    int key = characterKey(c.codePoint);
    return key >= 0 ? keyPiece(c.length, static_cast<Key>(key)) : nothing(c.length);
}

}  // namespace

void addSequence(KeyDecoder& decoder, std::string_view bytes, Key key) {
    if (bytes.size() < 2 || bytes[0] != esc) return;
    for (const Sequence& s : decoder.sequences)
        if (s.bytes == bytes) return;
    decoder.sequences.push_back({std::string(bytes), key});
}

void addCommonSequences(KeyDecoder& decoder) {
    static const struct {
        const char* bytes;
        Key key;
    } common[] = {
        // Cursor keys, normal and application mode.
        {"\033[A", keys::Up},
        {"\033[B", keys::Down},
        {"\033[C", keys::Right},
        {"\033[D", keys::Left},
        {"\033OA", keys::Up},
        {"\033OB", keys::Down},
        {"\033OC", keys::Right},
        {"\033OD", keys::Left},
        {"\033[H", keys::Home},
        {"\033[F", keys::End},
        {"\033OH", keys::Home},
        {"\033OF", keys::End},
        {"\033[E", keys::Centre},
        {"\033OE", keys::Centre},
        {"\033[G", keys::Centre},
        {"\033[1~", keys::Home},
        {"\033[4~", keys::End},
        {"\033[7~", keys::Home},
        {"\033[8~", keys::End},
        {"\033[2~", keys::Ins},
        {"\033[3~", keys::Del},
        {"\033[5~", keys::PgUp},
        {"\033[6~", keys::PgDn},
        // Function keys: VT, xterm, rxvt and the Linux console.
        {"\033OP", keys::F1},
        {"\033OQ", keys::F2},
        {"\033OR", keys::F3},
        {"\033OS", keys::F4},
        {"\033[11~", keys::F1},
        {"\033[12~", keys::F2},
        {"\033[13~", keys::F3},
        {"\033[14~", keys::F4},
        {"\033[15~", keys::F5},
        {"\033[17~", keys::F6},
        {"\033[18~", keys::F7},
        {"\033[19~", keys::F8},
        {"\033[20~", keys::F9},
        {"\033[21~", keys::F10},
        {"\033[23~", keys::F11},
        {"\033[24~", keys::F12},
        {"\033[[A", keys::F1},
        {"\033[[B", keys::F2},
        {"\033[[C", keys::F3},
        {"\033[[D", keys::F4},
        {"\033[[E", keys::F5},
        {"\033[Z", keys::ShiftTab},
        // The keypad in application mode.
        {"\033OM", keys::Enter},
        {"\033Op", '0'},
        {"\033Oq", '1'},
        {"\033Or", '2'},
        {"\033Os", '3'},
        {"\033Ot", '4'},
        {"\033Ou", '5'},
        {"\033Ov", '6'},
        {"\033Ow", '7'},
        {"\033Ox", '8'},
        {"\033Oy", '9'},
        {"\033Ol", ','},
        {"\033Om", '-'},
        {"\033On", '.'},
        {"\033Oj", '*'},
        {"\033Ok", '+'},
        {"\033Oo", '/'},
        // Ctrl: xterm's modifier 5 and rxvt's forms.
        {"\033[1;5D", keys::CtrlLeft},
        {"\033[1;5C", keys::CtrlRight},
        {"\033Od", keys::CtrlLeft},
        {"\033Oc", keys::CtrlRight},
        {"\033[5;5~", keys::CtrlPgUp},
        {"\033[6;5~", keys::CtrlPgDn},
        {"\033[5^", keys::CtrlPgUp},
        {"\033[6^", keys::CtrlPgDn},
        {"\033[1;5H", keys::CtrlHome},
        {"\033[1;5F", keys::CtrlEnd},
        {"\033[7^", keys::CtrlHome},
        {"\033[8^", keys::CtrlEnd},
        // Alt-PgUp and Alt-PgDn step like Ctrl-PgUp and Ctrl-PgDn.
        {"\033[5;3~", keys::CtrlPgUp},
        {"\033[6;3~", keys::CtrlPgDn},
    };
    for (const auto& c : common) addSequence(decoder, c.bytes, c.key);
}

void addBytes(KeyDecoder& decoder, const char* bytes, size_t count, long arrivedNs) {
    decoder.pending.append(bytes, count);
    decoder.arrived.insert(decoder.arrived.end(), count, arrivedNs);
}

void decodeKeys(KeyDecoder& decoder, long nowNs, std::vector<Event>& events) {
    size_t at = 0;
    while (at < decoder.pending.size()) {
        if (decoder.skipping) {
            auto b = static_cast<uint8_t>(decoder.pending[at]);
            if (b >= 0x20 && b <= 0x7E) {
                ++at;
                decoder.skipping = b <= 0x3F;
                continue;
            }
            decoder.skipping = false;
        }
        Piece p = pieceAt(decoder, at, nowNs);
        if (p.wait) break;
        if (p.hasEvent) events.push_back(p.event);
        for (int k = 0; k < p.moreKeys; ++k) {
            Event more;
            more.key = p.more[k];
            events.push_back(more);
        }
        if (p.skipRest) decoder.skipping = true;
        at += p.length > 0 ? p.length : 1;
    }
    decoder.pending.erase(0, at);
    decoder.arrived.erase(decoder.arrived.begin(), decoder.arrived.begin() + static_cast<long>(at));
}

long decisionDue(const KeyDecoder& decoder) {
    return decoder.pending.empty() ? -1 : decoder.arrived.back() + decoder.chordNs;
}

}  // namespace platform::keyin
