// Find's prefilter: whether a directory's raw bytes in the data file can
// hold the search text at all, so that a directory that cannot is never
// loaded. It may answer yes for a directory without a match (the search
// then loads it and finds nothing); it never answers no for one with a match.
#pragma once

#include <cstdint>

#include "catalogue/nodes.h"

// Sets of bytes as 256 bits: whether set holds byte b.
inline bool inByteSet(const uint64_t* set, unsigned char b) {
    return ((set[b >> 6] >> (b & 63)) & 1) != 0;
}

// The search text as the scans use it.
struct FindFilter {
    char needle[47];  // lower case, as searchString
    uint32_t length;
    bool impossible;  // holds a byte no field can hold (quote, CR, LF)
    bool hasComma;    // a comma can then be inside a match
    // Bit c: byte c, in either case, is one of the text's bytes after its
    // first, so may follow a run of quotes inside a match.
    uint64_t follows[4];
    int samples;          // the bytes compared at once: at most four
    uint32_t offsets[4];  // ascending
    char bytes[4];
    char folds[4];  // 0x20 for a letter (either case matches), else 0
    // The text's rarest byte in the file is rare enough to be the only one
    // compared: each place it stands is a candidate (fold as in folds),
    // unless the byte before or after it is one no match can have there
    // (bit c of rareBefore, rareAfter: byte c may stand there).
    bool rareOnly;
    char rare, rareFold;
    uint64_t rareBefore[4], rareAfter[4];
    // The pass over the rest of the file (findPivot): the text's byte
    // `pivot`, chosen as the one that the file's bytes least often hold
    // with its neighbours (each one of the text's own, in either case, or a
    // quote or carriage return) beside it. usePivot: it is rare enough for
    // the pass. pivotAlone: the byte itself is rare enough (in about one
    // 64-byte block in 16 at most) that a block is tested for it before
    // its neighbours are compared; else all are compared before the one
    // branch, which would often guess wrong on the byte alone.
    bool usePivot;
    bool pivotAlone;
    uint32_t pivot;
    // Whether the blocks compare the pivot's neighbour before, after it
    // where it has one: both, or only one where the file seldom holds the
    // pivot with that one beside it (fewer compares a block; each place is
    // checked whole all the same).
    bool pivotBefore, pivotAfter;
    // For the pass only (preparePassFilter): the text's letters have cases
    // outside ASCII in a UTF-8 catalogue (ſ of s, the Kelvin sign of k, İ
    // and ı of i), which the needle does not compare. Each place where the
    // first byte of one stands, followed by its second (or a quote or
    // carriage return), counts as a place the text may stand.
    int otherCases;  // 0 to 4
    char otherFirst[4], otherSecond[4];
    // The file seldom holds any byte from the lowest of otherFirst up: a
    // block compares its bytes with that one bound, not with each first
    // byte (a place that begins no other case is checked and passed over).
    bool leadsRare;
};

void prepareFindFilter(FindFilter* filter, const char* needle);
// The filter for a search text in the catalogue's character set: the bytes
// that every match holds in a row (steadyBytes, ui/findtext.h), or none
// (length 0: every directory may match); a text that no field can hold
// stays impossible.
void prepareSearchFilter(FindFilter* filter, const char* text);
// The filter of the pass over the file (findPivot) for a search text: in a
// UTF-8 catalogue, a text of ASCII bytes is taken whole, with the cases
// outside ASCII of its letters as otherCases (at most four; else, and for
// any other text, as prepareSearchFilter), so that the data file need not
// be asked which of them it holds.
void preparePassFilter(FindFilter* filter, const char* text);
// Whether one of the filter's otherCases begins at data[at] (its second
// byte, or a quote or carriage return, after; anything past the data's end).
bool otherCaseAt(const FindFilter& filter, const char* data, uint32_t length, uint32_t at);

// Chooses the bytes of the text that the block scan compares from how often
// each occurs in data, some bytes of the file: the rarest alone when it is
// rare enough (rareOnly); else the rarest two when together they seldom
// stand at their distance, or up to four (offsets in ascending order). Only
// the speed rests on the choice, never the answer: every candidate is
// checked byte by byte.
void fitFindFilter(FindFilter* filter, const char* data, uint32_t length);

// The same in two steps, for bytes counted from several places: counts[c]
// grows by the bytes c of data (letters counted as lower case), then the
// choice from the counts of `total` bytes.
void countFindBytes(uint32_t* counts, const char* data, uint32_t length);
void fitFindFilterToCounts(FindFilter* filter, const uint32_t* counts, uint64_t total);

// The pivot's choice from some bytes of the file: both[k] grows by the
// places in data where the text's byte k stands with its neighbours beside
// it as a match would have them (quotes and carriage returns allowed),
// before[k] and after[k] by those where it stands so with the one neighbour
// before it, after it.
struct PivotHits {
    uint32_t both[47], before[47], after[47];
};
void countPivotHits(const FindFilter& filter, const char* data, uint32_t length, PivotHits* hits);
// Chooses the pivot from hits (of `total` bytes counted) and counts (as
// countFindBytes made them): the fewest hits, then the rarest byte; and
// the neighbours the blocks compare, and leadsRare.
void fitPivot(FindFilter* filter, const PivotHits& hits, const uint32_t* counts, uint64_t total);

// The first place q in [from, to) where the text can stand with its byte
// filter.pivot at data[q] (matchesAround), or where one of the filter's
// otherCases begins (otherCaseAt), or `to`. The text's neighbours
// of that byte are compared many bytes at a time; running off either end
// of data counts as a possible match.
uint32_t findPivot(const FindFilter& filter, const char* data, uint32_t length, uint32_t from,
                   uint32_t to);
// The same, byte by byte: the readable reference.
uint32_t findPivotPlain(const FindFilter& filter, const char* data, uint32_t length, uint32_t from,
                        uint32_t to);

struct RegionScan {
    bool mayMatch;    // a match may start in the bytes scanned
    bool regionEnds;  // the directory's last line feed was among them
    // With mayMatch, from scanRegion: no line that ends before data[stop]
    // holds a match.
    uint32_t stop = 0;
};

// Scans data[0, length), the next bytes of a directory's region, whose end
// is the *linesLeft-th line feed to come (counted down). atLineStart: data[0]
// begins a line. Many bytes at a time: the text's first and last bytes (and
// up to two between) at their distances; matches with quotes or carriage
// returns inside, which the line reader and the parser drop, are found from
// the runs of those bytes. Must agree with scanRegionPlain: never no where
// it says yes. With unscanned, the last bytes (fewer than 64 and the text's
// length) may be left for the caller to give again with the bytes that
// follow them: *unscanned says how many (0: all were scanned). Without it,
// data ends there. Bytes before `from` were scanned before and are only
// looked at (atLineStart then tells about data[0]).
struct LineEnds;
RegionScan scanRegion(const FindFilter& filter, const char* data, uint32_t length, long* linesLeft,
                      bool atLineStart, uint32_t* unscanned = nullptr, uint32_t from = 0,
                      LineEnds* lineEnds = nullptr);

// The same, byte by byte: the readable reference (findfilter_plain.cpp).
RegionScan scanRegionPlain(const FindFilter& filter, const char* data, uint32_t length,
                           long* linesLeft);

// Whether the needle can stand in data with its byte `pivot` at data[at],
// quotes and carriage returns skipped; running off either end of the data
// counts as a possible match.
bool matchesAround(const char* data, uint32_t length, uint32_t at, const char* needle,
                   uint32_t needleLength, uint32_t pivot);

// The line feeds of 64-byte blocks scanned one after the other: with
// lineEnds, scanRegion adds each block of its many-bytes-at-once loop.
struct LineEnds {
    static constexpr uint32_t most = 1u << 10;  // blocks at most
    uint32_t blocks = 0;
    uint64_t masks[most];       // the line feeds of each block, as bits
    uint32_t before[most + 1];  // line feeds in the blocks before each
    void add(uint64_t mask, uint32_t count) {
        masks[blocks] = mask;
        before[blocks + 1] = before[blocks] + count;
        ++blocks;
    }
};

// The bytes of the data file after a directory's start, scanned in one pass
// for the directories that follow it there: none of the lines that end in
// [start, end) holds a match. Line feeds are kept per 64-byte block, so
// that whether a directory's lines all lie within is told without its bytes.
struct ScannedAhead {
    static constexpr uint32_t most = LineEnds::most * 64;  // bytes at most
    uint64_t start = 0, end = 0;                           // file offsets
    uint64_t lastLineEnd = 0;  // after the last line feed within (start: none)
    LineEnds lineEnds;
};

// Scans data[0, length), which begins a line at file offset `offset`, into
// *ahead. atEnd: nothing follows the data (else its last bytes are left out).
void scanAhead(const FindFilter& filter, const char* data, uint32_t length, uint64_t offset,
               bool atEnd, ScannedAhead* ahead);
// Whether the `count` lines from file offset `offset` (a line's start) end
// within what *ahead found clean: then none of them holds a match.
bool aheadHolds(const ScannedAhead& ahead, uint64_t offset, long count);

// A search over the directories starts: directoryMayMatch takes text (the
// search text lower-cased, as searchString in ui/find.h holds it) as it is
// now and forgets what it scanned before.
void startDirectoryScan(const char* text);

// A search for text starts (startDirectoryScan) and takes its pass over the
// data file from the file's first byte to its end at once: true when the
// pass found no place where text can stand (or the text holds a byte no
// field can hold), so that no directory holds a match, whatever the index
// says. False when it cannot tell. The pass then stays for
// directoryMayMatch: the directories are searched after it without
// another startDirectoryScan.
bool scanFindsNothing(const char* text);

// The search's first step, from the directory `first`: one piece of the
// pass over the rest of the data file that answers for the directories
// after it. True once the pass is over; directoryMayMatch finishes it when
// it is not, so that this is only needed to look at the keyboard between.
bool advanceDirectoryScan(const DirNode* first);

// False only when no line of the directory can hold the search text (as
// startDirectoryScan found it). Bytes scanned for one directory answer for
// the ones after it in the file.
bool directoryMayMatch(const DirNode* directory);
// The same for one line of a directory (line[0, length), as the line reader
// gave it, which may be read 64 bytes past length): false only when it
// cannot hold the search text.
bool lineMayMatch(const char* line, uint32_t length);
