// The fast form of Find's prefilter scan, over 64-byte blocks. It must agree
// with scanRegionPlain (findfilter_plain.cpp): whatever that finds may
// match, this says may match too.
#include "ui/findfilter.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>

#include "catalogue/charset.h"
#include "catalogue/index.h"
#include "files/bytemasks.h"
#include "files/linerules.h"
#include "files/textstream.h"
#include "text/ascii.h"
#include "ui/findtext.h"

namespace {

using linerules::droppedFromText;

// A run of quotes and carriage returns ends just before data[at]: whether a
// match can have that run inside, its neighbours being two bytes of the
// text that follow each other. atLineStart: the byte before data[0] ends a
// line, so a run at the start has nothing of a match before it.
bool runMayMatch(const FindFilter& f, const char* data, uint32_t length, uint32_t at,
                 bool atLineStart) {
    long left = static_cast<long>(at) - 1;
    while (left >= 0 && droppedFromText(data[left])) --left;
    if (left < 0) return !atLineStart;
    char before = asciiLower(data[left]), after = asciiLower(data[at]);
    for (uint32_t k = 1; k < f.length; ++k)
        if (f.needle[k - 1] == before && f.needle[k] == after &&
            matchesAround(data, length, at, f.needle, f.length, k))
            return true;
    return false;
}

// The position of the n-th set bit of m (n from 1; m has at least n).
inline unsigned nthBit(uint64_t m, long n) {
    for (; n > 1; --n) m &= m - 1;
    return static_cast<unsigned>(__builtin_ctzll(m));
}

}  // namespace

// The block scan, compiled once for each form of the scans.
#define PELDRA_SCAN_BODY "ui/findfilter_scan.inc"
#include "files/scanforms.inc"
#undef PELDRA_SCAN_BODY

RegionScan scanRegion(const FindFilter& f, const char* data, uint32_t length, long* linesLeft,
                      bool atLineStart, uint32_t* unscanned, uint32_t from, LineEnds* lineEnds) {
    PELDRA_SCAN_CALL(scan(f, data, length, linesLeft, atLineStart, unscanned, from, lineEnds));
}

uint32_t findPivot(const FindFilter& f, const char* data, uint32_t length, uint32_t from,
                   uint32_t to) {
    PELDRA_SCAN_CALL(pivot(f, data, length, from, to));
}

namespace {

// Line feeds in [ahead.start, offset), offset within.
uint32_t lineEndsBefore(const ScannedAhead& ahead, uint64_t offset) {
    uint64_t at = offset - ahead.start;
    uint32_t block = static_cast<uint32_t>(at / 64);
    const LineEnds& e = ahead.lineEnds;
    return e.before[block] + bytemasks::countBits(e.masks[block] & bytemasks::lowBits(at % 64));
}

}  // namespace

void scanAhead(const FindFilter& f, const char* data, uint32_t length, uint64_t offset, bool atEnd,
               ScannedAhead* ahead) {
    if (length > ScannedAhead::most) {
        length = ScannedAhead::most;
        atEnd = false;
    }
    LineEnds& e = ahead->lineEnds;
    e.blocks = 0;
    e.before[0] = 0;
    long lines = LONG_MAX;
    uint32_t unscanned = 0;
    RegionScan r = scanRegion(f, data, length, &lines, true, atEnd ? nullptr : &unscanned, 0, &e);
    uint32_t clean = r.mayMatch ? r.stop : length - unscanned;
    // The blocks up to a candidate's are clean; the bytes after the last
    // whole block, when they were looked at one by one, are added here.
    if (e.blocks > clean / 64) e.blocks = clean / 64;
    for (uint32_t at = e.blocks * 64; at < clean; at += 64) {
        uint32_t n = clean - at < 64 ? clean - at : 64;
        uint64_t mask = 0;  // the data may end here: no byte past it is read
        for (uint32_t i = 0; i < n; ++i)
            if (data[at + i] == linerules::lineFeed) mask |= 1ULL << i;
        e.add(mask, bytemasks::countBits(mask));
    }
    ahead->start = offset;
    ahead->end = offset + clean;
    // Where the last line that ends within begins the next.
    ahead->lastLineEnd = offset;
    for (uint32_t b = e.blocks; b-- > 0;)
        if (e.masks[b] != 0) {
            ahead->lastLineEnd = offset + b * 64 + 64 - __builtin_clzll(e.masks[b]);
            break;
        }
}

bool aheadHolds(const ScannedAhead& ahead, uint64_t offset, long count) {
    if (offset < ahead.start || offset >= ahead.end || count <= 0) return false;
    return ahead.lineEnds.before[ahead.lineEnds.blocks] - lineEndsBefore(ahead, offset) >=
           static_cast<uint64_t>(count);
}

namespace {

// The search text as the last startDirectoryScan found it: for the pass
// over the file, and for the directories' own scans. The second is made
// when first needed (searchText) unless it is the first (regionMade): a
// text whose letters have cases outside ASCII may then need the data file
// asked which of them it holds (steadyBytes), which the pass does not.
FindFilter passFilter, searchFilter;
char searchText[sizeof passFilter.needle];
bool regionMade = false;
ScannedAhead ahead;
// The bytes scanned ahead at a time: fewer while the directories asked
// about do not follow each other in the file.
uint32_t aheadWindow = ScannedAhead::most;
constexpr uint32_t minimumWindow = 4096;  // fewer buffered bytes are read on from
long aheadHits = 1;                       // directories answered since the last scan ahead
bool fitted = false;                      // searchFilter's sampled bytes chosen from the file's
bool passFitted = false;                  // passFilter's likewise

// Chooses the filter's compared bytes from the file's own bytes: a piece
// where the search begins and pieces from three places spread over the
// file, so that a run of like directories in one place does not decide
// alone. A piece that cannot be read leaves the choice to those before it.
void fitToFile(FindFilter& filter, uint64_t offset) {
    constexpr uint32_t piece = 16384;
    uint64_t size = expectedHeader.dataSize;
    const uint64_t places[] = {offset, size / 4, size / 2, size / 4 * 3};
    uint32_t counts[256] = {};
    PivotHits hits = {};
    uint64_t total = 0;
    for (uint64_t place : places) {
        const char* data;
        uint32_t length;
        if (seekTextStream(dataStream, place) != 0 ||
            readTextBlock(dataStream, &data, &length) != 0)
            break;
        if (length > piece) length = piece;
        countFindBytes(counts, data, length);
        countPivotHits(filter, data, length, &hits);
        total += length;
    }
    fitFindFilterToCounts(&filter, counts, total);
    fitPivot(&filter, hits, counts, total);
}

// One pass over the data file from where the search begins to its end,
// before any directory is scanned, taken in steps: the places where the
// text may stand with its pivot (findPivot), up to `most` of them. A
// directory that begins after the last of them, at or after where the pass
// began, holds no match: its lines all lie between. A pass that cannot read
// to the end of the file, or finds more, answers for none.
struct Pass {
    static constexpr int most = 8;
    static constexpr uint32_t step = 8u << 20;  // bytes checked in one step at most
    bool tried = false;
    bool done = false;
    bool answers = false;  // the pass read to the end with at most `most` places
    uint64_t from = 0;     // where it began
    uint64_t clear = 0;    // after the last place found (from: none)
    uint64_t next = 0;     // the first place not yet checked
    int found = 0;
};
Pass pass;

void passBegin(FindFilter& filter, uint64_t offset) {
    if (!passFitted) {
        fitToFile(filter, offset);
        passFitted = true;
        // The directories' scans take the same text: fitted once for both.
        if (regionMade && !fitted) {
            searchFilter = filter;
            fitted = true;
        }
    }
    pass = {};
    pass.tried = true;
    pass.from = pass.clear = pass.next = offset;
    pass.done = !filter.usePivot || offset >= expectedHeader.dataSize;
}

// One step of the pass; true once it is done.
bool passStep(const FindFilter& filter) {
    if (pass.done) return true;
    pass.done = true;  // until the step has gone well
    uint64_t size = expectedHeader.dataSize;
    // The bytes before the first place to check come again, so that a place
    // near a step's start or end is checked with the bytes on both sides of
    // it in view.
    const uint32_t margin = filter.length + 1;
    uint32_t back =
        pass.next - pass.from < margin ? static_cast<uint32_t>(pass.next - pass.from) : margin;
    uint64_t at = pass.next - back;  // the file offset of data[0]
    const char* data;
    uint32_t length;
    if (seekTextStream(dataStream, at) != 0 || readTextBlock(dataStream, &data, &length) != 0)
        return true;
    if (length < back + 2 * margin && at + length < size &&
        readTextBlockOn(dataStream, length, &data, &length) != 0)
        return true;
    if (length <= back) return true;
    if (length - back > Pass::step) length = back + Pass::step;
    bool last = at + length >= size;
    uint32_t checkTo = last ? length : length > back + margin ? length - margin : back;
    for (uint32_t q = back; q < checkTo; ++q) {
        q = findPivot(filter, data, length, q, checkTo);
        if (q >= checkTo) break;
        if (++pass.found > Pass::most) return true;
        pass.clear = at + q + 1;
    }
    if (last) {
        pass.answers = at + length == size;
        return true;
    }
    if (checkTo == back) return true;  // no progress: the pass ends, answering for none
    pass.next = at + checkTo;
    pass.done = false;
    return false;
}

// True when the directory's lines are known to hold no match from bytes
// scanned ahead in one pass from it or a directory before it. Else *from
// and *lines tell where its first line not known clean begins and how many
// of its lines are left from there. Before its first read the filter's
// compared bytes are chosen.
bool aheadAnswers(FindFilter& filter, const DirNode* directory, uint64_t* from, long* lines) {
    uint64_t offset = directoryOffset(directory);
    long count = directory->record.count;
    *from = offset;
    *lines = count;
    if (aheadHolds(ahead, offset, count)) {
        ++aheadHits;
        return true;
    }
    if (offset < ahead.start || offset >= ahead.end) {
        aheadWindow =
            aheadHits > 0 ? ScannedAhead::most : std::max<uint32_t>(aheadWindow / 4, minimumWindow);
        aheadHits = 0;
        if (!fitted) {
            fitToFile(filter, offset);
            fitted = true;
        }
        if (seekTextStream(dataStream, offset) != 0) return false;
        const char* data;
        uint32_t length;
        if (readTextBlock(dataStream, &data, &length) != 0) return false;
        // What is buffered is scanned as it stands unless it is short: the
        // bytes are moved to the buffer's front only then, and more read.
        if (length < std::min<uint32_t>(aheadWindow, minimumWindow) && !dataStream->atEnd &&
            readTextBlockOn(dataStream, length, &data, &length) != 0)
            return false;
        bool atEnd = dataStream->atEnd;
        if (length > aheadWindow) {
            length = aheadWindow;
            atEnd = false;
        }
        scanAhead(filter, data, length, offset, atEnd, &ahead);
        if (aheadHolds(ahead, offset, count)) return true;
        if (offset >= ahead.end) return false;
    }
    // The lines that end within are clean: the scan goes on after them.
    uint32_t within = ahead.lineEnds.before[ahead.lineEnds.blocks] - lineEndsBefore(ahead, offset);
    if (within > 0) {
        *from = ahead.lastLineEnd;
        *lines = count - within;
    }
    return false;
}

}  // namespace

void prepareSearchFilter(FindFilter* filter, const char* text) {
    for (const char* c = text; *c; ++c)
        if (linerules::heldByNoField(*c)) {
            prepareFindFilter(filter, text);
            return;
        }
    char run[sizeof filter->needle];
    steadyBytes(text, run, sizeof run);
    prepareFindFilter(filter, run);
}

void preparePassFilter(FindFilter* filter, const char* text) {
    char starts[4][2];
    int cases = otherCaseStarts(text, starts, 4);
    if (cases <= 0) {
        prepareSearchFilter(filter, text);
        return;
    }
    prepareFindFilter(filter, text);
    filter->otherCases = cases;
    for (int j = 0; j < cases; ++j) {
        filter->otherFirst[j] = starts[j][0];
        filter->otherSecond[j] = starts[j][1];
    }
}

void startDirectoryScan(const char* text) {
    std::strncpy(searchText, text, sizeof searchText - 1);
    searchText[sizeof searchText - 1] = 0;
    preparePassFilter(&passFilter, searchText);
    regionMade = passFilter.otherCases == 0;
    if (regionMade) searchFilter = passFilter;
    pass.tried = false;
    ahead.start = ahead.end = 0;
    aheadWindow = ScannedAhead::most;
    aheadHits = 1;
    fitted = passFitted = false;
}

bool scanFindsNothing(const char* text) {
    startDirectoryScan(text);
    if (passFilter.length == 0) return false;
    if (passFilter.impossible) return true;
    passBegin(passFilter, 0);
    while (!passStep(passFilter)) {
    }
    return pass.answers && pass.clear == pass.from;
}

bool advanceDirectoryScan(const DirNode* first) {
    if (passFilter.length == 0 || passFilter.impossible) return true;
    if (!pass.tried) passBegin(passFilter, directoryOffset(first));
    return passStep(passFilter);
}

bool lineMayMatch(const char* line, uint32_t length) {
    if (!regionMade) {
        prepareSearchFilter(&searchFilter, searchText);
        regionMade = true;
    }
    const FindFilter& f = searchFilter;
    if (f.length == 0) return true;
    PELDRA_SCAN_CALL(lineHolds(f, line, length));
}

bool directoryMayMatch(const DirNode* directory) {
    if (passFilter.length == 0) return true;
    if (directory->record.count <= 0 || passFilter.impossible) return false;
    if (!pass.tried) passBegin(passFilter, directoryOffset(directory));
    while (!passStep(passFilter)) {
    }
    uint64_t offset = directoryOffset(directory);
    if (pass.answers && offset >= pass.from && offset >= pass.clear) return false;
    if (!regionMade) {
        prepareSearchFilter(&searchFilter, searchText);
        regionMade = true;
    }
    if (searchFilter.length == 0) return true;
    uint64_t from = 0;
    long linesLeft = 0;
    if (aheadAnswers(searchFilter, directory, &from, &linesLeft)) return false;
    if (seekTextStream(dataStream, from) != 0) return true;
    bool atLineStart = true;
    // The directory's lines end after `count` line feeds at the latest (a
    // long line read in pieces counts once here, more often by the loader).
    // The loader reads `count` lines of at most 255 characters: past that
    // many bytes (a line end each, one carriage return) the directory is
    // loaded rather than scanned, so that a file of long lines costs no more
    // than its bytes.
    uint64_t budget = static_cast<uint64_t>(linesLeft) * 257;
    uint32_t unscanned = 0;
    uint32_t behind = 0;  // bytes given again before those not yet scanned
    for (;;) {
        const char* data;
        uint32_t length;
        int16_t status = unscanned == 0
                             ? readTextBlock(dataStream, &data, &length)
                             : readTextBlockOn(dataStream, unscanned + behind, &data, &length);
        // The few bytes left at the buffer's end: more are read after them,
        // so that they are scanned with what follows them rather than byte
        // by byte, where a text that runs on past them could be there.
        if (status == 0 && length - behind < minimumWindow && !dataStream->atEnd)
            status = readTextBlockOn(dataStream, length, &data, &length);
        if (status != 0) return true;
        if (length <= behind) return false;
        // The last piece the budget allows is scanned to its end.
        bool lastPiece = length - behind >= budget;
        if (lastPiece) length = static_cast<uint32_t>(behind + budget);
        RegionScan result = scanRegion(searchFilter, data, length, &linesLeft, atLineStart,
                                       lastPiece ? nullptr : &unscanned, behind);
        if (result.mayMatch) return true;
        if (result.regionEnds) return false;
        if (lastPiece) return true;
        budget -= length - behind - unscanned;
        // The bytes before the rest come again with it: a run of quotes
        // there has its neighbours in view.
        behind = unscanned == 0 ? 0 : length - unscanned < 64 ? length - unscanned : 64;
        atLineStart = false;
    }
}
