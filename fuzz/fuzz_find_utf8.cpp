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
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/parser.h"
#include "files/textstream.h"
#include "files/utf8.h"
#include "fuzz_common.h"
#include "platform/unicode.h"
#include "ui/find.h"
#include "ui/findfilter.h"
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
    if (size < 2) return 0;
    size_t n = 1 + input[0] % 16;
    if (size < 1 + n) return 0;
    char entered[17] = {};
    std::memcpy(entered, input + 1, n);
    if (std::strlen(entered) != n) return 0;
    char needle[17];
    copyLower(needle, entered);
    const std::vector<char32_t> folded = plainUnits(needle);
    const char* data = reinterpret_cast<const char*>(input + 1 + n);
    uint32_t length = static_cast<uint32_t>(size - 1 - n);
    catalogueCharset = Charset::Utf8;

    static const std::string path = fuzzDirectory() + "/find.txt";
    writeBytes(path, data, length);
    TextStream* stream = nullptr;
    if (openTextStream(&stream, path.c_str(), textRead, 8000) != 0) std::abort();
    bool matches = false;
    for (;;) {
        readTextLine(stream, lineBuffer, sizeof lineBuffer);
        if (lineBuffer[0] == endOfFileMark) break;
        CatalogueRecord record;
        parseCatalogueLine(&record);
        for (const char* field : {record.fileName, record.description}) {
            bool holds = plainHolds(field, folded);
            if (fieldHolds(field, needle) != holds) std::abort();
            if (holds) matches = true;
        }
    }
    closeTextStream(&stream);

    FindFilter filter;
    prepareSearchFilter(&filter, needle);
    if (filter.length == 0) return 0;  // every directory is searched
    if (input[0] & 0x40) fitFindFilter(&filter, data, length / 2);
    long lines = 1;
    for (uint32_t i = 0; i < length; ++i) lines += data[i] == '\n';
    long fastLeft = lines, plainLeft = lines;
    RegionScan fast = scanRegion(filter, data, length, &fastLeft, true);
    RegionScan plain = scanRegionPlain(filter, data, length, &plainLeft);
    if (matches && (filter.impossible || !fast.mayMatch || !plain.mayMatch)) std::abort();
    return 0;
}
