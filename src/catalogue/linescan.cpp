#include "catalogue/linescan.h"

#if defined(__x86_64__) && !defined(PELDRA_PORTABLE)
#include <immintrin.h>
#endif

#include <cstring>

#include "files/bytemasks.h"
#include "files/widescan.h"

// The block loop, compiled once for the CPUs the build targets and once
// more for CPUs with AVX2, taken when the CPU has it.
#define PELDRA_SCAN_NAMESPACE linesBase
#include "catalogue/linescan_block.inc"
#undef PELDRA_SCAN_NAMESPACE

#ifdef PELDRA_WIDE_SCAN
#include "files/widescan_begin.inc"
#define PELDRA_SCAN_NAMESPACE linesAvx2
#define PELDRA_SCAN_WIDE 1
#include "catalogue/linescan_block.inc"
#undef PELDRA_SCAN_WIDE
#undef PELDRA_SCAN_NAMESPACE
#include "files/widescan_end.inc"
#endif

uint32_t scanBuildLines(const char* data, uint32_t length, BuildLine* lines, uint32_t most,
                        RawPrefix* prefix) {
#ifdef PELDRA_WIDE_SCAN
    if (wideScanSupported()) return linesAvx2::scanLines(data, length, lines, most, prefix);
#endif
    return linesBase::scanLines(data, length, lines, most, prefix);
}

void findLineFields(const char* line, unsigned length, BuildLine* out) {
    using namespace bytemasks;
    if (const void* zero = std::memchr(line, 0, length))
        length = static_cast<unsigned>(static_cast<const char*>(zero) - line);
    uint32_t bounds[7];
    int found = 0;
    uint64_t parity = 0;
    for (uint32_t at = 0; at < length && found < 7; at += 64) {
        Block b = load(line + at);
        uint64_t inside = prefixXor(equal(b, '"')) ^ parity;
        parity = (inside >> 63) ? ~0ULL : 0;
        for (uint64_t m = equal(b, ',') & ~inside & lowBits(length - at); m != 0 && found < 7;
             m &= m - 1)
            bounds[found++] = at + static_cast<uint32_t>(__builtin_ctzll(m));
    }
    out->start = 0;
    out->next = 0;
    out->length = length;
    out->firstEnd = found >= 1 ? bounds[0] : length;
    out->secondEnd = found >= 2 ? bounds[1] : length;
    out->prefix = found >= 2 ? bounds[1] + 1 : 0;
    out->dateFrom = found >= 6 ? bounds[5] + 1 : length;
    out->dateTo = found >= 7 ? bounds[6] : length;
    out->sameRaw = false;
}

namespace {

// Copies line[from, to) without its quotes, at most room characters.
inline unsigned copyWithoutQuotes(char* out, const char* line, uint32_t from, uint32_t to,
                                  unsigned room) {
    unsigned n = 0;
    for (uint32_t i = from; i < to && n < room; ++i)
        if (line[i] != '"') out[n++] = line[i];
    return n;
}

}  // namespace

namespace {

// Appends line[from, to) without its quotes to out[0, n), to at most room
// characters in all: a run up to the next quote at a time, each copied in
// 64 bytes whole (out has room for room + 64 bytes; line may be read 64
// bytes past to). Returns the new n, at most room.
inline unsigned appendWithoutQuotes(char* out, unsigned n, const char* line, uint32_t from,
                                    uint32_t to, unsigned room) {
    using namespace bytemasks;
    while (from < to && n < room) {
        uint32_t span = to - from < 64 ? to - from : 64;
        uint64_t quotes = equal(load(line + from), '"') & lowBits(span);
        uint32_t run = quotes ? static_cast<uint32_t>(__builtin_ctzll(quotes)) : span;
        std::memcpy(out + n, line + from, 64);
        n += run;
        from += run + (quotes ? 1 : 0);
    }
    return n < room ? n : room;
}

}  // namespace

void buildLineDirectory(const char* line, const BuildLine& b, char* directory) {
    char joined[24 + 64];
    unsigned n = appendWithoutQuotes(joined, 0, line, 0, b.firstEnd, 24);
    if (b.firstEnd < b.length)
        n = appendWithoutQuotes(joined, n, line, b.firstEnd + 1, b.secondEnd, 24);
    std::memset(joined + n, 0, 32);
    std::memcpy(directory, joined, 25);
}

void buildLineDate(const char* line, const BuildLine& b, char* date) {
    BuildDate d = buildLineDateBytes(line, b);
    std::memcpy(date, &d.bytes, 7);
}

BuildDate buildQuotedDate(const char* line, const BuildLine& b) {
    char date[8] = {};
    unsigned n = copyWithoutQuotes(date, line, b.dateFrom, b.dateTo, 6);
    BuildDate d;
    std::memcpy(&d.bytes, date, 8);
    d.length = n;
    return d;
}
