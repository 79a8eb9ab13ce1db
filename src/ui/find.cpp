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

bool fileMatches(const FileNode* file) {
    char name[13];
    char description[48];
    copyLower(name, file->record.fileName);
    if (std::strstr(name, searchString)) return true;
    copyLower(description, file->record.description);
    return std::strstr(description, searchString) != nullptr;
}

long matchInChain(FileNode* node) {
    for (long position = 0; node; node = nextFile(node), ++position)
        if (fileMatches(node)) return position;
    return -1;
}

FileNode* loadCandidates(const DirNode* directory, FileNode** chain) {
    *chain = nullptr;
    statusCode = 0;
    if (!directoryMayMatch(directory)) return nullptr;
    *chain = loadFileList(directory);
    if (statusCode != 0) return nullptr;
    long count = 0;
    FileNode* first = selectFiles(*chain, &count);
    if (!first) {
        statusCode = 0;
        freeFileChain(chain);
    }
    return first;
}

int16_t searchEndedWithoutMatch() {
    // The bytes the prefilter passed over may have come from a file that
    // changed since: then the answer cannot be trusted.
    int16_t status = checkDataFile();
    return status != 0 ? status : status::searchNotFound;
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
        statusCode = status::searchNotDefined;
        return;
    }
    searchFiles(fromDirectoryList);
}

namespace {

// The top status line and the legend while the search goes on to the
// directory; false (status::canceled) when ESC was among the keys typed.
bool showSearchProgress(const DirNode* directory) {
    statusPrintf("Searching %-*s", 25, directory->record.name);
    showLegend("ESC-Cancel");
    if (!drainKeys(keys::Esc)) return true;
    statusCode = status::canceled;
    return false;
}

// The rest of the list on screen, from the file after the highlighted one:
// true when it holds the match, which the next refresh highlights.
bool matchInShownList() {
    FileNode* start = fileView.current ? nextFile(asFile(fileView.current)) : nullptr;
    long position = start ? matchInChain(start) : -1;
    if (position == -1) return false;
    fileView.pendingMove = position + 1;
    return true;
}

// Installs the directory's candidate chain, steps directories after the
// highlighted one, with the match at position highlighted by the next refresh.
void showMatchIn(long steps, FileNode* chain, long position) {
    clearWindow(messageWindow);
    installFileList(steps, chain);
    fileView.pendingMove = position;
}

}  // namespace

void searchFiles(bool fromDirectoryList) {
    if (searchString[0] == 0) {
        statusCode = status::searchNotDefined;
        return;
    }
    DirNode* d = asDir(directoryView.current);
    if (!d) {
        statusCode = status::noDirectoriesSelected;
        return;
    }
    long steps = 0;
    if (!fromDirectoryList) {
        statusCode = 0;
        if (matchInShownList()) return;
        d = nextDir(d);
        steps = 1;
        if (!d || !askYesNo("Search remaining directories (N/Y)? ")) {
            statusCode = status::searchNotFound;
            return;
        }
        if (!showSearchProgress(d)) return;
    }
    statusCode = checkDataFile();
    if (statusCode != 0) return;
    for (;;) {
        FileNode* chain = nullptr;
        FileNode* start = loadCandidates(d, &chain);
        if (statusCode != 0) return;
        long position = start ? matchInChain(start) : -1;
        if (position != -1) {
            showMatchIn(steps, chain, position);
            statusCode = 0;
            return;
        }
        freeFileChain(&chain);
        d = nextDir(d);
        ++steps;
        if (!d) {
            statusCode = searchEndedWithoutMatch();
            return;
        }
        if (!showSearchProgress(d)) return;
    }
}
