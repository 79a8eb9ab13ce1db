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

// The block loop, compiled once for each form of the scans.
#define PELDRA_SCAN_BODY "catalogue/linescan_block.inc"
#include "files/scanforms.inc"
#undef PELDRA_SCAN_BODY

uint32_t scanBuildLines(const char* data, uint32_t length, BuildLine* lines, uint32_t most,
                        RawPrefix* prefix) {
    PELDRA_SCAN_CALL(scanLines(data, length, lines, most, prefix));
}

void findLineFields(const char* line, unsigned length, BuildLine* out) {
    linerules::FieldEnds ends;
    linerules::findFieldEnds(line, length, 7, &ends);
    out->start = 0;
    out->next = 0;
    putBounds(out, ends.length, ends.at, static_cast<int>(ends.count));
    out->sameRaw = false;
}

namespace {

// Copies line[from, to) without its quotes, at most room characters.
inline unsigned copyWithoutQuotes(char* out, const char* line, uint32_t from, uint32_t to,
                                  unsigned room) {
    unsigned n = 0;
    for (uint32_t i = from; i < to && n < room; ++i)
        if (line[i] != linerules::quote) out[n++] = line[i];
    return n;
}

}  // namespace

void buildLineDirectory(const char* line, const BuildLine& b, char* directory) {
    // Zero-filled to its 25 bytes, so that the build compares and copies the
    // name whole.
    std::memset(directory, 0, 25);
    // The bytes that would be copied, when no quote is among them (a quote
    // further on changes nothing): copied whole.
    unsigned n = b.firstEnd < 24 ? b.firstEnd : 24;
    unsigned more = 0;
    if (b.firstEnd < b.length) {
        more = b.secondEnd - b.firstEnd - 1;
        if (more > 24 - n) more = 24 - n;
    }
    if (!std::memchr(line, linerules::quote, n) &&
        !std::memchr(line + b.firstEnd + 1, linerules::quote, more)) {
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
