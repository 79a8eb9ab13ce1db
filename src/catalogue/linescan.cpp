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

void buildLineDirectory(const char* line, const BuildLine& b, char* directory) {
    // The bytes that would be copied, when no quote is among them (a quote
    // further on changes nothing): copied whole.
    unsigned n = b.firstEnd < 24 ? b.firstEnd : 24;
    unsigned more = 0;
    if (b.firstEnd < b.length) {
        more = b.secondEnd - b.firstEnd - 1;
        if (more > 24 - n) more = 24 - n;
    }
    if (!std::memchr(line, '"', n) && !std::memchr(line + b.firstEnd + 1, '"', more)) {
        std::memcpy(directory, line, n);
        std::memcpy(directory + n, line + b.firstEnd + 1, more);
        directory[n + more] = 0;
        return;
    }
    n = copyWithoutQuotes(directory, line, 0, b.firstEnd, 24);
    if (b.firstEnd < b.length)
        n += copyWithoutQuotes(directory + n, line, b.firstEnd + 1, b.secondEnd, 24 - n);
    directory[n] = 0;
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
