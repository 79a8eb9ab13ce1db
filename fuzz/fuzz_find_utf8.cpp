// Find in a UTF-8 catalogue against a plain search: the data read and
// parsed as the file list loader does; for each line, whether its file name
// or description holds the text, from both decoded into characters, each
// folded with platform::foldCase (a malformed byte stands for itself), and
// compared. The comparison Find uses (fieldHolds) must give the same answer
// for every field, and where a line holds the text the prefilter's scans,
// fast and plain, must say it may match. The first byte gives the text's
// length (1 to 16), the next bytes the text, the rest is the data. Bit 6 of
// the first byte has the bytes the scan compares chosen from the first half
// of the data.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "catalogue/charset.h"
#include "files/utf8.h"
#include "fuzz_find_input.h"
#include "platform/unicode.h"
#include "ui/findtext.h"

namespace {

// A character's folding, or 0x200000 + the byte for a byte of no
// well-formed sequence.
std::vector<char32_t> plainUnits(const char* text) {
    std::vector<char32_t> units;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    while (left > 0) {
        char32_t c = 0;
        int length = decodeUtf8(p, left, &c);
        if (length == 0) {
            units.push_back(0x200000 + *p);
            length = 1;
        } else {
            units.push_back(platform::foldCase(c));
        }
        p += length;
        left -= static_cast<size_t>(length);
    }
    return units;
}

bool plainHolds(const char* field, const std::vector<char32_t>& needle) {
    std::vector<char32_t> units = plainUnits(field);
    for (size_t at = 0; at + needle.size() <= units.size(); ++at)
        if (std::equal(needle.begin(), needle.end(), units.begin() + at)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    FindInput in;
    if (!takeFindInput(input, size, &in)) return 0;
    const std::vector<char32_t> folded = plainUnits(in.needle);
    catalogueCharset = Charset::Utf8;

    bool matches = false;
    forEachRecord(in, [&](const CatalogueRecord& record) {
        for (const char* field : {record.fileName, record.description}) {
            bool holds = plainHolds(field, folded);
            if (fieldHolds(field, in.needle) != holds) std::abort();
            if (holds) matches = true;
        }
    });

    FindFilter filter;
    prepareSearchFilter(&filter, in.needle);
    if (filter.length == 0) return 0;  // every directory is searched
    if (input[0] & 0x40) fitFindFilter(&filter, in.data, in.length / 2);
    checkRegionScans(filter, in, matches);
    return 0;
}
