// Find's prefilter against the search itself: whenever a line of the data,
// read and parsed as the file list loader does, holds the text in its file
// name or description, both the fast scan and the plain one must say that
// the bytes may match. The first byte gives the text's length (1 to 16),
// the next bytes the text, the rest is the data. Bit 6 of the first byte
// has the bytes the scan compares chosen from the first half of the data.
#include <cstdlib>
#include <cstring>

#include "fuzz_find_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    FindInput in;
    if (!takeFindInput(input, size, &in)) return 0;
    const char* needle = in.needle;
    const char* data = in.data;
    uint32_t length = in.length;

    // The search's own answer, through the stream and the parser.
    bool matches = false;
    forEachRecord(in, [&](const CatalogueRecord& record) {
        char name[13], description[48];
        copyLower(name, record.fileName);
        copyLower(description, record.description);
        if (std::strstr(name, needle) || std::strstr(description, needle)) matches = true;
    });

    FindFilter filter;
    prepareFindFilter(&filter, needle);
    // The bytes compared chosen from the data, as a search does, or fixed.
    if (input[0] & 0x40) fitFindFilter(&filter, data, length / 2);
    const long lines = linesOf(in);
    const RegionScans scans = checkRegionScans(filter, in, matches);
    // The pass from the text's pivot: fast and plain find the same first
    // place, and one at all where a line holds the text.
    for (uint32_t k = 0; k < filter.length; ++k) {
        FindFilter f = filter;
        f.pivot = k;
        uint32_t found = findPivot(f, data, length, 0, length);
        if (found != findPivotPlain(f, data, length, 0, length)) std::abort();
        if (matches && found >= length) std::abort();
    }
    // The fast scan over the data in blocks, as the stream gives them: the
    // bytes it leaves at a block's end come again, with up to 64 before
    // them, at the start of the next.
    uint32_t blockSize = 64 + (input[0] >> 4) * 29;
    long chunkedLeft = lines;
    uint32_t unscanned = 0, behind = 0, next = 0;
    bool chunked = false;
    for (;;) {
        uint32_t start = next - unscanned - behind;
        uint32_t end = next + blockSize < length ? next + blockSize : length;
        if (end <= start + behind) break;
        bool last = end == length;
        RegionScan r = scanRegion(filter, data + start, end - start, &chunkedLeft, start == 0,
                                  last ? nullptr : &unscanned, behind);
        if (r.mayMatch) chunked = true;
        if (r.mayMatch || r.regionEnds || last) break;
        behind = unscanned == 0 ? 0 : (end - start - unscanned < 64 ? end - start - unscanned : 64);
        next = end;
    }
    if (matches && !chunked) std::abort();
    // Where neither finds anything, both count the same line feeds.
    if (!scans.fast.mayMatch && !scans.plain.mayMatch && scans.fastLeft != scans.plainLeft)
        std::abort();
    // Bytes scanned ahead in one pass: a run of lines from a line's start
    // that they call clean, the plain scan finds clean too; so do the lines
    // that end within when the run goes on past them. (A text that no
    // field can hold is never looked for.)
    if (filter.impossible) return 0;
    static ScannedAhead ahead;
    scanAhead(filter, data, length, 0, (input[0] & 0x20) != 0, &ahead);
    if (ahead.end > length || ahead.lastLineEnd > ahead.end) std::abort();
    for (uint32_t o = 0; o < length; ++o) {
        if (o > 0 && data[o - 1] != '\n') continue;
        for (long count = 1; count <= 4; ++count) {
            long left = count;
            if (aheadHolds(ahead, o, count) &&
                scanRegionPlain(filter, data + o, length - o, &left).mayMatch)
                std::abort();
        }
        if (o >= ahead.end) continue;
        long within = 0;
        for (uint64_t i = o; i < ahead.end; ++i) within += data[i] == '\n';
        long left = within;
        if (within > 0 && scanRegionPlain(filter, data + o, length - o, &left).mayMatch)
            std::abort();
    }
    return 0;
}
