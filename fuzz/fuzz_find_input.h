// What the two Find targets share: the input taken apart into a search text
// and data bytes, the data read and parsed as the file list loader does,
// and the check that both region scans say the bytes may match wherever a
// line holds the text.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/parser.h"
#include "files/textstream.h"
#include "fuzz_common.h"
#include "ui/find.h"
#include "ui/findfilter.h"

struct FindInput {
    char needle[17];  // the search text, lowered as Find lowers it
    const char* data;
    uint32_t length;
};

// The first byte gives the text's length (1 to 16), the next bytes the
// text, the rest is the data. False for an input too short or a text with
// a zero byte.
inline bool takeFindInput(const uint8_t* input, size_t size, FindInput* out) {
    if (size < 2) return false;
    size_t n = 1 + input[0] % 16;
    if (size < 1 + n) return false;
    char entered[17] = {};
    std::memcpy(entered, input + 1, n);
    if (std::strlen(entered) != n) return false;
    copyLower(out->needle, entered);
    out->data = reinterpret_cast<const char*>(input + 1 + n);
    out->length = static_cast<uint32_t>(size - 1 - n);
    return true;
}

// Each line of the data through the text stream and the parser, as the
// file list loader reads them: onRecord(record) for every line.
template <class OnRecord>
void forEachRecord(const FindInput& in, OnRecord onRecord) {
    static const std::string path = fuzzDirectory() + "/find.txt";
    writeBytes(path, in.data, in.length);
    TextStream* stream = nullptr;
    if (openTextStream(&stream, path.c_str(), textRead, 8000) != 0) std::abort();
    for (;;) {
        readTextLine(stream, lineBuffer, sizeof lineBuffer);
        if (lineBuffer[0] == endOfFileMark) break;
        CatalogueRecord record;
        parseCatalogueLine(&record);
        onRecord(record);
    }
    closeTextStream(&stream);
}

// The data's lines, counted as the scans count them.
inline long linesOf(const FindInput& in) {
    long lines = 1;
    for (uint32_t i = 0; i < in.length; ++i) lines += in.data[i] == '\n';
    return lines;
}

struct RegionScans {
    RegionScan fast, plain;
    long fastLeft, plainLeft;  // the lines each left uncounted
};

// The fast and the plain region scan over the whole data: where a line
// holds the text (matches), both must say the bytes may match.
inline RegionScans checkRegionScans(const FindFilter& filter, const FindInput& in, bool matches) {
    RegionScans r;
    r.fastLeft = r.plainLeft = linesOf(in);
    r.fast = scanRegion(filter, in.data, in.length, &r.fastLeft, true);
    r.plain = scanRegionPlain(filter, in.data, in.length, &r.plainLeft);
    if (matches && (filter.impossible || !r.fast.mayMatch || !r.plain.mayMatch)) std::abort();
    return r;
}
