#include "ui/find.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/textstream.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/ascii.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/prompt.h"

char searchString[47] = "";
Node* findRecall = nullptr;

namespace {

inline char lowerByte(char c) {
    return asciiLower(c);
}

// Bytes the parser or the line reader drop, so a match may have them inside.
inline bool skipped(char c) {
    return c == '"' || c == '\r';
}

// Whether the needle can stand in data with its byte `pivot` at data[at].
// Runs off either end of the data count as a possible match.
bool matchesAround(const char* data, uint32_t length, uint32_t at, const char* needle,
                   uint32_t needleLength, uint32_t pivot) {
    long i = static_cast<long>(at) - 1;
    for (long k = static_cast<long>(pivot) - 1; k >= 0; --k) {
        while (i >= 0 && skipped(data[i])) --i;
        if (i < 0) return true;
        if (lowerByte(data[i]) != needle[k]) return false;
        --i;
    }
    uint32_t j = at + 1;
    for (uint32_t k = pivot + 1; k < needleLength; ++k) {
        while (j < length && skipped(data[j])) ++j;
        if (j >= length) return true;
        if (lowerByte(data[j]) != needle[k]) return false;
        ++j;
    }
    return true;
}

// The needle byte to look for first: the one least common in catalogue text.
uint32_t choosePivot(const char* needle, uint32_t length) {
    // Bytes of catalogue text from the most to the least common, both cases
    // counted (every ".ZIP" puts z, i and p high); any other byte is rarer.
    static const char common[] = " etaoinsr0123456789zp.,lcdhumgfybwvk/-_xjq";
    uint32_t best = 0;
    long bestRank = -1;
    for (uint32_t k = 0; k < length; ++k) {
        const char* p = std::strchr(common, needle[k]);
        long rank = p && needle[k] ? p - common : 1000;
        if (rank > bestRank) {
            bestRank = rank;
            best = k;
        }
    }
    return best;
}

// Where the directory's region ends in data[0, length) and whether a
// candidate for the pivot byte (either case) in it can start a match.
// linesLeft counts down the line feeds still to come.
struct ScanResult {
    bool mayMatch;
    bool regionEnds;
};

ScanResult scanBlock(const char* data, uint32_t length, long* linesLeft, const char* needle,
                     uint32_t needleLength, uint32_t pivot, char lower, char upper) {
    uint32_t at = 0;
    auto candidate = [&](uint32_t position) {
        return matchesAround(data, length, position, needle, needleLength, pivot);
    };
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i lo = _mm_set1_epi8(lower);
    const __m128i up = _mm_set1_epi8(upper);
    for (; at + 16 <= length; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        unsigned hits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lo), _mm_cmpeq_epi8(v, up))));
        unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        if ((hits | ends) == 0) continue;
        // Bytes after the region's last line feed are the next directory's.
        unsigned inRegion = 0xFFFF;
        bool last = false;
        for (unsigned e = ends; e != 0; e &= e - 1) {
            if (--*linesLeft == 0) {
                unsigned bit = static_cast<unsigned>(__builtin_ctz(e));
                inRegion = bit == 15 ? 0xFFFF : (2u << bit) - 1;
                last = true;
                break;
            }
        }
        for (unsigned h = hits & inRegion; h != 0; h &= h - 1)
            if (candidate(at + static_cast<uint32_t>(__builtin_ctz(h)))) return {true, last};
        if (last) return {false, true};
    }
#endif
    for (; at < length; ++at) {
        char c = data[at];
        if ((c == lower || c == upper) && candidate(at)) return {true, false};
        if (c == '\n' && --*linesLeft == 0) return {false, true};
    }
    return {false, false};
}

}  // namespace

bool directoryMayMatch(const DirNode* directory) {
    uint32_t needleLength = static_cast<uint32_t>(std::strlen(searchString));
    if (needleLength == 0 || directory->record.count <= 0) return needleLength == 0;
    if (seekTextStream(dataStream, directory->record.offset) != 0) return true;
    uint32_t pivot = choosePivot(searchString, needleLength);
    char lower = searchString[pivot];
    char upper = asciiUpper(lower);
    long linesLeft = directory->record.count;
    // The directory's lines end after `count` line feeds at the latest (a
    // long line read in pieces counts once here, more often by the loader).
    for (;;) {
        const char* data;
        uint32_t length;
        if (readTextBlock(dataStream, &data, &length) != 0) return true;
        if (length == 0) return false;
        ScanResult result =
            scanBlock(data, length, &linesLeft, searchString, needleLength, pivot, lower, upper);
        if (result.mayMatch) return true;
        if (result.regionEnds) return false;
    }
}

void copyLower(char* destination, const char* source) {
    do {
        *destination++ = lowerByte(*source);
    } while (*source++);
}

long matchInChain(FileNode* node) {
    char name[13];
    char description[48];
    for (long position = 0; node; node = nextFile(node), ++position) {
        copyLower(name, node->record.fileName);
        if (std::strstr(name, searchString)) return position;
        copyLower(description, node->record.description);
        if (std::strstr(description, searchString)) return position;
    }
    return -1;
}

void findString(bool fromDirectoryList) {
    char entered[47];
    promptForText(entered, sizeof entered, &findRecall, "Search for string: ", true);
    if (statusCode != 0) return;
    copyLower(searchString, entered);
    findNext(fromDirectoryList);
}

void findNext(bool fromDirectoryList) {
    if (searchString[0] == 0) {
        statusCode = 4004;
        return;
    }
    searchFiles(fromDirectoryList);
}

void searchFiles(bool fromDirectoryList) {
    bool crossed = fromDirectoryList;
    if (searchString[0] == 0) {
        statusCode = 4004;
        return;
    }
    DirNode* d = asDir(directoryView.current);
    if (!d) {
        statusCode = 4002;
        return;
    }
    long steps = 0;
    FileNode* candidate = nullptr;
    FileNode* start = nullptr;
    bool loaded = !crossed;
    if (!crossed) start = fileView.current ? nextFile(asFile(fileView.current)) : nullptr;
    for (;;) {
        if (!loaded) {
            // Step 5: load the directory, unless its bytes cannot match.
            start = nullptr;
            if (directoryMayMatch(d)) {
                candidate = loadFileList(d);
                if (statusCode != 0) return;
                long count = 0;
                start = selectFiles(candidate, &count);
                if (!start) {
                    statusCode = 0;
                    freeFileChain(&candidate);
                }
            }
        }
        loaded = false;
        long position = start ? matchInChain(start) : -1;
        if (position != -1) {
            if (crossed) {
                clearWindow(messageWindow);
                installFileList(steps, candidate);
                fileView.pendingMove = position;
            } else {
                fileView.pendingMove = position + 1;
            }
            statusCode = 0;
            return;
        }
        freeFileChain(&candidate);
        ++steps;
        d = nextDir(d);
        if (!d) {
            statusCode = 4005;
            return;
        }
        if (!crossed) {
            if (!askYesNo("Search remaining directories (N/Y)? ")) {
                statusCode = 4005;
                return;
            }
        }
        crossed = true;
        statusPrintf("Searching %-*s", 25, d->record.name);
        showLegend("ESC-Cancel");
        if (drainKeys(keys::Esc)) {
            statusCode = 3000;
            return;
        }
    }
}
