// The fast form of Find's prefilter scan, over 64-byte blocks. It must agree
// with scanRegionPlain (findfilter_plain.cpp): whatever that finds may
// match, this says may match too.
#include "ui/findfilter.h"

#include <cstring>

#if defined(__x86_64__) && !defined(PELDRA_PORTABLE)
#include <immintrin.h>
#endif

#include "catalogue/index.h"
#include "files/bytemasks.h"
#include "files/textstream.h"
#include "ui/find.h"

namespace {

inline char lowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

inline bool skipped(char c) {
    return c == '"' || c == '\r';
}

// A run of quotes and carriage returns ends just before data[at]: whether a
// match can have that run inside, its neighbours being two bytes of the
// text that follow each other. atLineStart: the byte before data[0] ends a
// line, so a run at the start has nothing of a match before it.
bool runMayMatch(const FindFilter& f, const char* data, uint32_t length, uint32_t at,
                 bool atLineStart) {
    long left = static_cast<long>(at) - 1;
    while (left >= 0 && skipped(data[left])) --left;
    if (left < 0) return !atLineStart;
    char before = lowerByte(data[left]), after = lowerByte(data[at]);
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

// The block scan, compiled once for the CPUs the build targets and once more
// for CPUs with AVX2, taken when the CPU has it.
#define PELDRA_SCAN_NAMESPACE scanBase
#include "ui/findfilter_scan.inc"
#undef PELDRA_SCAN_NAMESPACE

#if defined(__x86_64__) && !defined(PELDRA_PORTABLE) && !defined(__AVX2__)
#define PELDRA_SCAN_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif
#define PELDRA_SCAN_NAMESPACE scanAvx2
#define PELDRA_SCAN_WIDE 1
#include "ui/findfilter_scan.inc"
#undef PELDRA_SCAN_WIDE
#undef PELDRA_SCAN_NAMESPACE
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

RegionScan scanRegion(const FindFilter& f, const char* data, uint32_t length, long* linesLeft,
                      bool atLineStart, uint32_t* unscanned, uint32_t from) {
#ifdef PELDRA_SCAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    if (avx2) return scanAvx2::scan(f, data, length, linesLeft, atLineStart, unscanned, from);
#endif
    return scanBase::scan(f, data, length, linesLeft, atLineStart, unscanned, from);
}

bool directoryMayMatch(const DirNode* directory) {
    static FindFilter filter;
    static char prepared[sizeof searchString];
    static bool ready = false;
    if (!ready || std::strcmp(prepared, searchString) != 0) {
        prepareFindFilter(&filter, searchString);
        std::memcpy(prepared, searchString, sizeof prepared);
        ready = true;
    }
    if (filter.length == 0) return true;
    if (directory->record.count <= 0 || filter.impossible) return false;
    if (seekTextStream(dataStream, directory->record.offset) != 0) return true;
    long linesLeft = directory->record.count;
    bool atLineStart = true;
    // The directory's lines end after `count` line feeds at the latest (a
    // long line read in pieces counts once here, more often by the loader).
    // The loader reads `count` lines of at most 255 characters: past that
    // many bytes (a line end each, one carriage return) the directory is
    // loaded rather than scanned, so that a file of long lines costs no more
    // than its bytes.
    uint64_t budget = static_cast<uint64_t>(directory->record.count) * 257;
    uint32_t unscanned = 0;
    uint32_t behind = 0;  // bytes given again before those not yet scanned
    for (;;) {
        const char* data;
        uint32_t length;
        int16_t status = unscanned == 0
                             ? readTextBlock(dataStream, &data, &length)
                             : readTextBlockOn(dataStream, unscanned + behind, &data, &length);
        if (status != 0) return true;
        if (length <= behind) return false;
        // The last piece the budget allows is scanned to its end.
        bool lastPiece = length - behind >= budget;
        if (lastPiece) length = static_cast<uint32_t>(behind + budget);
        RegionScan result = scanRegion(filter, data, length, &linesLeft, atLineStart,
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
