#include "files/utf8.h"

#include <algorithm>
#include <cstring>

namespace {

bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Whether the bytes are the start of a sequence that more bytes could
// complete: a lead byte and fewer continuation bytes than it needs.
bool cutSequence(const unsigned char* bytes, size_t length) {
    unsigned char lead = bytes[0];
    if (lead < 0xC2 || lead > 0xF4) return false;
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length >= need) return false;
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
    int size;
    char32_t value;
    char32_t smallest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2, value = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3, value = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4, value = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5-FF
    }
    if (length < static_cast<size_t>(size)) return 0;
    for (int i = 1; i < size; ++i) {
        if (!continuation(text[i])) return 0;
        value = value << 6 | (text[i] & 0x3F);
    }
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
            at = static_cast<size_t>(used) - have;
        } else if (cutSequence(joined, have + take)) {
            std::memcpy(check->carry, joined, have + take);
            check->carried = static_cast<uint8_t>(have + take);
            return;
        } else {
            check->malformed = true;
        }
    }
    while (at < length) {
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
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        unsigned char c = text[length - back];
        if (continuation(c)) continue;
        return cutSequence(text + length - back, back) ? length - back : length;
    }
    return length;
}
