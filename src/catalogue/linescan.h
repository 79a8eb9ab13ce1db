// The index build's fast reading of the data file: whole lines straight out
// of the stream's buffer, with the few field bounds the build needs found
// for many bytes at once. It must agree with the plain forms: readTextLine
// (files/textstream.cpp) for where a line ends, parseCatalogueLine
// (parser.cpp) for its fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/linerules.h"

// One line found by scanBuildLines. Offsets count from the line's start.
struct BuildLine {
    uint32_t start;      // in the bytes scanned
    uint32_t length;     // without the line end, as readTextLine gives it
    uint32_t next;       // the next line's start, after the line feed
    uint32_t firstEnd;   // the end of field 1 (its comma, or the line's end)
    uint32_t secondEnd;  // the end of field 2
    uint32_t prefix;     // fields 1 and 2 with their comma: secondEnd + 1; 0 without it
    uint32_t dateFrom;   // field 7, quotes still in it (empty when dateFrom == dateTo)
    uint32_t dateTo;
    bool sameRaw;  // begins with the raw prefix that was current (firstEnd not set then)
};

// The raw text of the current directory's two fields and their comma: a
// line that begins with it has that directory. length 0: not known.
struct RawPrefix {
    char bytes[256 + 64];  // may be read 64 bytes on
    unsigned length;
    // Many of the last lines scanned began a directory: the scan then takes
    // them without a branch on whether they do.
    bool shortRuns;
};

// The lines at the start of data[0, length), at most `most`, as long as each
// is one the build can take as it stands: it ends in a line feed (or a
// carriage return and line feed) within the bytes, holds at most 255
// characters, no other carriage return, no zero byte and no byte 26; or it
// is the first 255 characters of a longer line, none of them a carriage
// return, which the line reader gives as a line of its own (the carriage
// returns after them and one line feed after those go with it; carriage
// returns that no line feed follows begin the next piece). The bytes up to
// 64 past data + length may be read (the stream's slack).
// Returns how many lines it found; the first line that is not of that kind
// is left to readTextLine.
// A line that begins with *prefix is marked sameRaw and only the fields
// after it are looked at; any other line's fields 1 and 2 become *prefix.
uint32_t scanBuildLines(const char* data, uint32_t length, BuildLine* lines, uint32_t most,
                        RawPrefix* prefix);

// The same bounds for a line the line reader gave (line[0, length), no line
// end; a zero byte ends it as it ends the parser's fields). line may be read
// 64 bytes past length. start and next are 0.
void findLineFields(const char* line, unsigned length, BuildLine* bounds);

// Whether line begins with the n bytes of previous (n at most 255); both may
// be read 32 bytes from their start.
inline bool sameBuildPrefix(const char* line, const char* previous, unsigned n) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (n <= 32) {
        uint64_t differ = 0;
        for (unsigned i = 0; i < 32 && i < n; i += 8) {
            uint64_t a, b;
            std::memcpy(&a, line + i, 8);
            std::memcpy(&b, previous + i, 8);
            unsigned keep = n - i;
            uint64_t mask = keep >= 8 ? ~0ULL : (1ULL << (8 * keep)) - 1;
            differ |= (a ^ b) & mask;
        }
        return differ == 0;
    }
#endif
    return std::memcmp(line, previous, n) == 0;
}

// Keeps line's fields 1 and 2 as the raw prefix (none when it has no second
// comma). line may be read 64 bytes from its start.
inline void keepRawPrefix(RawPrefix* prefix, const char* line, unsigned length) {
    // Mostly a copy of a fixed size, the bytes after the prefix meaning
    // nothing.
    if (length <= 64)
        std::memcpy(prefix->bytes, line, 64);
    else
        std::memcpy(prefix->bytes, line, length);
    prefix->length = length;
}

// The room a joined directory is written in: its 25 bytes and 7 zeros, so
// that the build compares and copies it as four words.
constexpr unsigned buildNameRoom = 32;

// The joined directory (buildNameRoom bytes: the name, zeros after it) and
// the date (7 bytes) of a line that scanBuildLines found: the parser's rules
// over the bounds. line may be read 64 bytes past its length.
void buildLineDirectory(const char* line, const BuildLine& bounds, char* directory);
// buildLineDirectory of the scans' form in use, for a caller that joins many
// names at once.
using BuildJoin = void (*)(const char* line, const BuildLine& bounds, char* directory);
BuildJoin buildLineJoin();
void buildLineDate(const char* line, const BuildLine& bounds, char* date);

// A line's date as the build compares and keeps it: its characters (at most
// 6, none of them zero) in the bytes of `bytes` as they lie in memory, zeros
// after them.
struct BuildDate {
    uint64_t bytes;
    unsigned length;
};

// The slow part of buildLineDateBytes: a date with quotes in it.
BuildDate buildQuotedDate(const char* line, const BuildLine& bounds);

// buildLineDate's date as a BuildDate; line may be read 8 bytes past the
// date's start.
inline BuildDate buildLineDateBytes(const char* line, const BuildLine& bounds) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A quote among n bytes of a word: a zero byte in word ^ quotes (the
    // lowest flag is exact, any above it lies above a true one).
    constexpr uint64_t ones = 0x0101010101010101ULL, quotes = ones * linerules::quote;
    auto quoteIn = [](uint64_t word, uint64_t keep) {
        uint64_t x = word ^ quotes;
        return ((x - ones) & ~x & (ones << 7) & keep) != 0;
    };
    uint32_t from = bounds.dateFrom, to = bounds.dateTo;
    uint64_t word;
    // Most dates: no quote among their first six characters (a quote after
    // them, at the field's end or not, changes nothing).
    unsigned n = std::min<unsigned>(to - from, 6);
    std::memcpy(&word, line + from, 8);
    uint64_t keep = (1ULL << (8 * n)) - 1;  // n at most 6
    if (!quoteIn(word, keep)) return {word & keep, n};
    // A quote at either end of the field is dropped here, any other left
    // to buildQuotedDate.
    if (from < to && line[from] == linerules::quote) ++from;
    if (from < to && line[to - 1] == linerules::quote) --to;
    n = std::min<unsigned>(to - from, 6);
    std::memcpy(&word, line + from, 8);
    keep = (1ULL << (8 * n)) - 1;
    if (!quoteIn(word, keep)) return {word & keep, n};
#endif
    return buildQuotedDate(line, bounds);
}

// The order of dates as the build compares them (unsigned bytes, a leading
// part the lower): a greater date gives a greater number.
inline uint64_t buildDateOrder(uint64_t bytes) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return __builtin_bswap64(bytes);
#else
    return bytes;
#endif
}
