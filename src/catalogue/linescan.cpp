#include "catalogue/linescan.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "files/bytemasks.h"
#include "files/linerules.h"

namespace {

// The found field ends into line, for a line of length characters.
inline void putBounds(BuildLine* line, uint32_t length, const uint32_t* bounds, int found) {
    line->length = length;
    line->firstEnd = found >= 1 ? bounds[0] : length;
    line->secondEnd = found >= 2 ? bounds[1] : length;
    line->prefix = found >= 2 ? bounds[1] + 1 : 0;
    line->dateFrom = found >= 6 ? bounds[5] + 1 : length;
    line->dateTo = found >= 7 ? bounds[6] : length;
}

}  // namespace

namespace {

// Copies line[from, to) without its quotes after the n characters in out,
// while fewer than room are there: the new count. out may be written one
// byte past room.
inline unsigned copyWithoutQuotes(char* out, unsigned n, const char* line, uint32_t from,
                                  uint32_t to, unsigned room) {
    for (uint32_t i = from; i < to && n < room; ++i) {
        char c = line[i];
        out[n] = c;
        n += c != linerules::quote;
    }
    return n;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The bytes of word before the nth (n at most 8) kept, the others zeros.
inline uint64_t keepBytes(uint64_t word, unsigned n) {
    return n >= 8 ? word : word & ((1ULL << (8 * n)) - 1);
}

// Whether a quote is among the first n bytes of word.
inline bool quoteIn(uint64_t word, unsigned n) {
    constexpr uint64_t ones = 0x0101010101010101ULL, quotes = ones * linerules::quote;
    uint64_t x = word ^ quotes;
    return n != 0 && keepBytes((x - ones) & ~x & (ones << 7), n) != 0;
}
#endif

}  // namespace

namespace {

// buildLineDirectory in plain C++, the form every other must agree with.
void joinDirectoryPlain(const char* line, const BuildLine& b, char* directory) {
    // The bytes that would be copied: field 1's first 24 and as many of
    // field 2's as the 24 leave room for.
    unsigned n = b.firstEnd < 24 ? b.firstEnd : 24;
    unsigned more = 0;
    if (b.firstEnd < b.length) {
        more = b.secondEnd - b.firstEnd - 1;
        if (more > 24 - n) more = 24 - n;
    }
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Without a quote among them (a quote further on changes nothing) they
    // are copied whole, in words: both fields may be read 32 bytes on.
    char joined[64];
    std::memcpy(joined, line, 32);
    std::memcpy(joined + n, line + b.firstEnd + 1, 32);
    unsigned total = n + more;
    uint64_t w[4];
    std::memcpy(w, joined, 32);
    bool quoted = false;
    for (unsigned j = 0; j < 4; ++j) {
        unsigned keep = total > 8 * j ? total - 8 * j : 0;
        quoted |= quoteIn(w[j], keep);
        w[j] = keepBytes(w[j], keep);
    }
    if (!quoted) {
        // Zero-filled to its room, so that the build compares and copies
        // the name whole.
        std::memcpy(directory, w, buildNameRoom);
        return;
    }
#endif
    char out[32] = {};
    unsigned got = copyWithoutQuotes(out, 0, line, 0, b.firstEnd, 24);
    if (b.firstEnd < b.length)
        got = copyWithoutQuotes(out, got, line, b.firstEnd + 1, b.secondEnd, 24);
    std::memset(out + got, 0, sizeof out - got);
    std::memcpy(directory, out, buildNameRoom);
}

}  // namespace

// The block loop, compiled once for each form of the scans.
#define PELDRA_SCAN_BODY "catalogue/linescan_block.inc"
#include "files/scanforms.inc"
#undef PELDRA_SCAN_BODY

uint32_t scanBuildLines(const char* data, uint32_t length, BuildLine* lines, uint32_t most,
                        RawPrefix* prefix) {
    PELDRA_SCAN_CALL(scanLines(data, length, lines, most, prefix));
}

void buildLineDirectory(const char* line, const BuildLine& bounds, char* directory) {
    PELDRA_SCAN_CALL(joinDirectory(line, bounds, directory));
}

BuildJoin buildLineJoin() {
    PELDRA_SCAN_CALL(joinDirectory);
}

void findLineFields(const char* line, unsigned length, BuildLine* out) {
    linerules::FieldEnds ends;
    linerules::findFieldEnds(line, length, 7, &ends);
    out->start = 0;
    out->next = 0;
    putBounds(out, ends.length, ends.at, static_cast<int>(ends.count));
    out->sameRaw = false;
}

void buildLineDate(const char* line, const BuildLine& b, char* date) {
    BuildDate d = buildLineDateBytes(line, b);
    std::memcpy(date, &d.bytes, 7);
}

BuildDate buildQuotedDate(const char* line, const BuildLine& b) {
    char date[8] = {};
    unsigned n = copyWithoutQuotes(date, 0, line, b.dateFrom, b.dateTo, 6);
    date[n] = 0;
    BuildDate d;
    std::memcpy(&d.bytes, date, 8);
    d.length = n;
    return d;
}
