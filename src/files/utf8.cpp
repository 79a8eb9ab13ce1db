/*
 * Decodes, encodes and checks UTF-8 with one table of lead bytes, utf8SequenceLength, deciding how
 * long a sequence must be. checkUtf8 runs decodeUtf8 over each piece and, where that fails, asks
 * cutSequence whether the piece merely ended too soon. Such a tail waits in the caller's
 * Utf8Check, so pieces must be passed in text order with the same struct. After the last piece, a
 * carried count above 0 means the text ended inside a sequence; malformed is not set for that.
 */
#include "files/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Whether the bytes are the start of a sequence that more bytes could
// complete: a lead byte and fewer continuation bytes than it needs.
bool cutSequence(const unsigned char* bytes, size_t length) {
    size_t need = static_cast<size_t>(utf8SequenceLength(bytes[0]));
    // With all its bytes present a sequence is not cut, so a failed decode there means malformed.
    if (need < 2 || length >= need) return false;
    for (size_t i = 1; i < length; ++i)
        if (!continuation(bytes[i])) return false;
    return true;
}

}  // namespace

int decodeUtf8(const unsigned char* text, size_t length, char32_t* codePoint) {
    if (length == 0) return 0;
    unsigned char lead = text[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    int size = utf8SequenceLength(lead);
    if (size == 0) return 0;  // a continuation byte, C0, C1 or F5-FF
    static constexpr char32_t leadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr char32_t smallestOf[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t value = lead & leadBits[size];
    char32_t smallest = smallestOf[size];
    if (length < static_cast<size_t>(size)) return 0;
    for (int i = 1; i < size; ++i) {
        if (!continuation(text[i])) return 0;
        value = value << 6 | (text[i] & 0x3F);
    }
    // The smallest value per length rejects overlong forms: E0 80 80 gives 0, below 0x800.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *codePoint = value;
    return size;
}

void checkUtf8(Utf8Check* check, const unsigned char* bytes, size_t length) {
    size_t at = 0;
    char32_t ignored;
    if (check->carried) {
        // The cut sequence, completed with the bytes this piece begins with.
        unsigned char joined[4];
        size_t have = check->carried;
        size_t take = std::min(4 - have, length);
        std::memcpy(joined, check->carry, have);
        std::memcpy(joined + have, bytes, take);
        check->carried = 0;
        if (int used = decodeUtf8(joined, have + take, &ignored); used > 0) {
            // The carried bytes alone were incomplete, so used exceeds have: E2 82 carried and AC
            // first here give used 3, have 2, and the scan starts at 1.
            at = static_cast<size_t>(used) - have;
        } else if (cutSequence(joined, have + take)) {
            // Fits in carry: a cut sequence is shorter than its need, so at most 3 bytes.
            std::memcpy(check->carry, joined, have + take);
            check->carried = static_cast<uint8_t>(have + take);
            return;
        } else {
            // The position stays 0, so this piece's own bytes are all scanned afresh.
            check->malformed = true;
        }
    }
    constexpr uint64_t highBits = 0x8080808080808080ULL;
    while (at < length) {
        // ASCII, most of a catalogue, eight bytes at a time.
        uint64_t word;
        if (length - at >= 8 && (std::memcpy(&word, bytes + at, 8), (word & highBits) == 0)) {
            at += 8;
            continue;
        }
        if (bytes[at] < 0x80) {
            ++at;
            continue;
        }
        check->sawHigh = true;
        if (int used = decodeUtf8(bytes + at, length - at, &ignored); used > 0) {
            at += static_cast<size_t>(used);
        } else if (cutSequence(bytes + at, length - at)) {
            std::memcpy(check->carry, bytes + at, length - at);
            check->carried = static_cast<uint8_t>(length - at);
            return;
        } else {
            check->malformed = true;
            // One byte only, so that a good character right after the bad byte is still
            // recognised.
            ++at;
        }
    }
}

size_t skipContinuations(const unsigned char* bytes, size_t length) {
    size_t n = 0;
    while (n < 3 && n < length && continuation(bytes[n])) ++n;
    return n;
}

size_t wholeLength(const unsigned char* text, size_t length) {
    // Three bytes back suffice, as a cut sequence holds no more.
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        unsigned char c = text[length - back];
        if (continuation(c)) continue;
        return cutSequence(text + length - back, back) ? length - back : length;
    }
    return length;
}

int utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

size_t encodeUtf8(char32_t c, unsigned char* out) {
    if (c < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        return 1;
    }
    size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    static constexpr unsigned char leadMark[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Filled from the last byte back, leaving the lead's bits in c: U+20AC gives AC, then 82, and
    // 2 remains for E2.
    for (size_t k = length - 1; k > 0; --k, c >>= 6)
        out[k] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    out[0] = static_cast<unsigned char>(leadMark[length] | c);
    return length;
}
