// The readable form of Find's prefilter scan; findfilter.cpp holds the fast
// form, which must agree with it.
#include <algorithm>
#include <cstring>

#include "files/linerules.h"
#include "text/ascii.h"
#include "ui/findfilter.h"

using linerules::droppedFromText;

namespace {

// What a scan ORs into a byte before comparing it with c: 0x20 for a
// lower-case letter, so that either case matches.
char foldFor(char c) {
    return asciiUpper(c) != c ? 0x20 : 0;
}

// Adds byte c to the set, and for a lower-case letter its upper case too.
void markEitherCase(uint64_t* set, char c) {
    auto put = [&](unsigned char b) { set[b >> 6] |= 1ULL << (b & 63); };
    put(static_cast<unsigned char>(c));
    if (asciiUpper(c) != c) put(static_cast<unsigned char>(asciiUpper(c)));
}

}  // namespace

void prepareFindFilter(FindFilter* filter, const char* needle) {
    std::memset(filter, 0, sizeof *filter);
    uint32_t n = static_cast<uint32_t>(std::strlen(needle));
    if (n > sizeof filter->needle - 1) n = sizeof filter->needle - 1;
    std::memcpy(filter->needle, needle, n);
    filter->length = n;
    filter->pivotBefore = filter->pivotAfter = true;
    for (uint32_t k = 0; k < n; ++k) {
        char c = needle[k];
        if (linerules::heldByNoField(c)) filter->impossible = true;
        if (c == linerules::fieldSeparator) filter->hasComma = true;
        if (k > 0) markEitherCase(filter->follows, c);
    }
    // The first and last bytes and, for longer texts, two between: four
    // bytes that a text without a match rarely has all at once.
    if (n <= 4) {
        filter->samples = static_cast<int>(n);
        for (uint32_t k = 0; k < n; ++k) filter->offsets[k] = k;
    } else {
        filter->samples = 4;
        filter->offsets[0] = 0;
        filter->offsets[1] = n / 3;
        filter->offsets[2] = 2 * n / 3;
        filter->offsets[3] = n - 1;
    }
    for (int k = 0; k < filter->samples; ++k) {
        char c = filter->needle[filter->offsets[k]];
        filter->bytes[k] = c;
        filter->folds[k] = foldFor(c);
    }
}

void countFindBytes(uint32_t* counts, const char* data, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) ++counts[static_cast<unsigned char>(asciiLower(data[i]))];
}

void fitFindFilter(FindFilter* filter, const char* data, uint32_t length) {
    uint32_t counts[256] = {};
    countFindBytes(counts, data, length);
    fitFindFilterToCounts(filter, counts, length);
}

void fitFindFilterToCounts(FindFilter* filter, const uint32_t* counts, uint64_t total) {
    uint32_t n = filter->length;
    if (n == 0 || total == 0) return;
    double length = static_cast<double>(total);
    auto count = [&](uint32_t k) { return counts[static_cast<unsigned char>(filter->needle[k])]; };
    uint32_t order[sizeof filter->needle];
    for (uint32_t k = 0; k < n; ++k) order[k] = k;
    std::stable_sort(order, order + n, [&](uint32_t a, uint32_t b) { return count(a) < count(b); });
    // The rarest byte alone, when it stands at fewer than one place in 512:
    // about one candidate in eight blocks of 64 bytes.
    char rarest = filter->needle[order[0]];
    filter->rareOnly = (count(order[0]) + 1.0) / (length + 1.0) < 1.0 / 512;
    filter->rare = rarest;
    filter->rareFold = foldFor(rarest);
    // The bytes that may stand next to it: the text's own neighbours of it,
    // in either case, quotes and carriage returns (which may be between),
    // and any byte where it begins or ends the text.
    for (uint64_t* set : {filter->rareBefore, filter->rareAfter}) {
        set[0] = set[1] = set[2] = set[3] = 0;
        markEitherCase(set, linerules::quote);
        markEitherCase(set, linerules::carriageReturn);
    }
    for (uint32_t k = 0; k < n; ++k) {
        if (filter->needle[k] != rarest) continue;
        if (k == 0)
            for (uint64_t& bits : filter->rareBefore) bits = ~0ULL;
        else
            markEitherCase(filter->rareBefore, filter->needle[k - 1]);
        if (k == n - 1)
            for (uint64_t& bits : filter->rareAfter) bits = ~0ULL;
        else
            markEitherCase(filter->rareAfter, filter->needle[k + 1]);
    }
    if (n <= 2) return;
    // The chance that the samples all stand at one place, from the counts:
    // a second byte is enough while that is below one in 4096 (one candidate
    // in 64 blocks of 64 bytes).
    int samples = 0;
    double chance = 1;
    while (samples < 4 && static_cast<uint32_t>(samples) < n) {
        chance *= (count(order[samples]) + 1.0) / (length + 1.0);
        ++samples;
        if (samples >= 2 && chance < 1.0 / 4096) break;
    }
    std::sort(order, order + samples);
    filter->samples = samples;
    for (int k = 0; k < samples; ++k) {
        char c = filter->needle[order[k]];
        filter->offsets[k] = order[k];
        filter->bytes[k] = c;
        filter->folds[k] = foldFor(c);
    }
}

bool matchesAround(const char* data, uint32_t length, uint32_t at, const char* needle,
                   uint32_t needleLength, uint32_t pivot) {
    long i = static_cast<long>(at) - 1;
    for (long k = static_cast<long>(pivot) - 1; k >= 0; --k) {
        while (i >= 0 && droppedFromText(data[i])) --i;
        if (i < 0) return true;
        if (asciiLower(data[i]) != needle[k]) return false;
        --i;
    }
    uint32_t j = at;
    for (uint32_t k = pivot; k < needleLength; ++k) {
        while (j < length && droppedFromText(data[j])) ++j;
        if (j >= length) return true;
        if (asciiLower(data[j]) != needle[k]) return false;
        ++j;
    }
    return true;
}

RegionScan scanRegionPlain(const FindFilter& filter, const char* data, uint32_t length,
                           long* linesLeft) {
    for (uint32_t at = 0; at < length; ++at) {
        char c = data[at];
        if (asciiLower(c) == filter.needle[0] &&
            matchesAround(data, length, at, filter.needle, filter.length, 0))
            return {true, false};
        if (c == linerules::lineFeed && --*linesLeft == 0) return {false, true};
    }
    return {false, false};
}

namespace {

// Whether the text's byte k stands at data[q] with the bytes beside it such
// as a match has there: the text's neighbours of it, a quote or a carriage
// return, or anything past the text's ends and the data's.
// Whether the neighbour before (after) it fits so.
bool beforeFits(const FindFilter& f, const char* data, uint32_t q, uint32_t k) {
    return k == 0 || q == 0 || droppedFromText(data[q - 1]) ||
           asciiLower(data[q - 1]) == f.needle[k - 1];
}
bool afterFits(const FindFilter& f, const char* data, uint32_t length, uint32_t q, uint32_t k) {
    return k + 1 >= f.length || q + 1 >= length || droppedFromText(data[q + 1]) ||
           asciiLower(data[q + 1]) == f.needle[k + 1];
}
bool pivotFits(const FindFilter& f, const char* data, uint32_t length, uint32_t q, uint32_t k) {
    return asciiLower(data[q]) == f.needle[k] && beforeFits(f, data, q, k) &&
           afterFits(f, data, length, q, k);
}

}  // namespace

void countPivotHits(const FindFilter& f, const char* data, uint32_t length, PivotHits* hits) {
    uint64_t inText[4] = {};
    for (uint32_t k = 0; k < f.length; ++k) markEitherCase(inText, f.needle[k]);
    for (uint32_t q = 0; q < length; ++q) {
        if (!inByteSet(inText, static_cast<unsigned char>(data[q]))) continue;
        for (uint32_t k = 0; k < f.length; ++k) {
            if (asciiLower(data[q]) != f.needle[k]) continue;
            bool before = beforeFits(f, data, q, k), after = afterFits(f, data, length, q, k);
            hits->before[k] += before;
            hits->after[k] += after;
            hits->both[k] += before && after;
        }
    }
}

void fitPivot(FindFilter* f, const PivotHits& hits, const uint32_t* counts, uint64_t total) {
    f->usePivot = false;
    if (f->length == 0 || total == 0) return;
    uint32_t best = 0;
    auto count = [&](uint32_t k) { return counts[static_cast<unsigned char>(f->needle[k])]; };
    auto share = [&](double n) { return (n + 1.0) / (static_cast<double>(total) + 1.0); };
    for (uint32_t k = 1; k < f->length; ++k)
        if (hits.both[k] < hits.both[best] ||
            (hits.both[k] == hits.both[best] && count(k) < count(best)))
            best = k;
    f->pivot = best;
    f->pivotAlone = share(count(best)) < 1.0 / 1024;
    // At most about one place in 64 bytes to check: else the directories'
    // own scans, which compare more of the text at once, do better.
    f->usePivot = share(hits.both[best]) < 1.0 / 64;
    // One neighbour is enough where it leaves about one place in 4096
    // bytes to check (a block in 64): more, and the branch that each costs
    // outweighs the compares saved.
    f->pivotBefore = f->pivotAfter = true;
    if (best > 0 && best + 1 < f->length) {
        bool after = hits.after[best] <= hits.before[best];
        if (share(after ? hits.after[best] : hits.before[best]) < 1.0 / 4096)
            (after ? f->pivotBefore : f->pivotAfter) = false;
    }
    unsigned char low = 0xFF;
    for (int j = 0; j < f->otherCases; ++j)
        low = std::min(low, static_cast<unsigned char>(f->otherFirst[j]));
    uint64_t high = 0;
    for (int c = low; c < 256; ++c) high += counts[c];
    f->leadsRare = f->otherCases > 0 && share(static_cast<double>(high)) < 1.0 / 4096;
}

bool otherCaseAt(const FindFilter& f, const char* data, uint32_t length, uint32_t at) {
    for (int j = 0; j < f.otherCases; ++j)
        if (data[at] == f.otherFirst[j] &&
            (at + 1 >= length || data[at + 1] == f.otherSecond[j] || droppedFromText(data[at + 1])))
            return true;
    return false;
}

uint32_t findPivotPlain(const FindFilter& f, const char* data, uint32_t length, uint32_t from,
                        uint32_t to) {
    for (uint32_t q = from; q < to; ++q)
        if (otherCaseAt(f, data, length, q) ||
            (pivotFits(f, data, length, q, f.pivot) &&
             matchesAround(data, length, q, f.needle, f.length, f.pivot)))
            return q;
    return to;
}
