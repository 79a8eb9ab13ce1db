#include "catalogue/index.h"

#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "catalogue/parser.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "frame/title.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/prompt.h"

DirNode* directoryHead = nullptr;
TextStream* dataStream = nullptr;
FindRecord dataFileInfo;
IndexHeader expectedHeader;
IndexHeader storedHeader;
int16_t indexHandle = -1;

namespace {

constexpr char indexSignature[8] = {'P', 'E', 'L', 'D', 'R', 'A', '0', '1'};
// Records per block read or written: one call moves this many.
constexpr uint16_t recordsPerBlock = 65535 / sizeof(IndexRecord);

// A failure after the progress text went up: the two error lines take the
// rows the progress used, so that no rest of it shows behind a shorter one.
[[noreturn]] void failWithProgress(int code, FileErrorKind kind) {
    if (!screenless) clearWindow(listWindow);
    fatalFileError(code, kind);
}

// Whether the first n bytes (at most 64) of a and b agree; both may be read
// in whole sixteen-byte pieces past n (a line from the stream, the build's
// copy of the previous one).
inline bool samePrefix(const char* a, const char* b, unsigned n) {
#ifdef __SSE2__
    for (unsigned at = 0; at < n; at += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        unsigned differ = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFF;
        if (n - at < 16) differ &= (1u << (n - at)) - 1;
        if (differ) return false;
    }
    return true;
#else
    return std::memcmp(a, b, n) == 0;
#endif
}

// a below b, as unsigned bytes with a leading part the lower: strcmp < 0.
inline bool textBelow(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x != y) return x < y;
        if (x == 0) return false;
    }
}

// All zeros, or nothing at all: what a build that was stopped before its
// last write leaves.
bool storedHeaderBlank() {
    static const IndexHeader blank = {};
    return std::memcmp(&storedHeader, &blank, sizeof blank) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// The build

void buildDirectoryIndex() {
    if (!screenless) {
        windowPrintf(listWindow, 6, 10, "Creating index file %s", indexFilePath);
        showLegend("ESC-Cancel");
    }
    uint32_t total = dataFileInfo.size;
    uint64_t remaining = total;
    uint32_t pass = 0;
    char directory[25];
    char date[7];
    char previous[64 + 16];  // raw text of the current directory's two fields
    unsigned previousPrefix = 0;
    for (;;) {
        if (pass % 100 == 0 && !screenless) {
            if (drainKeys(keys::Esc)) fatalFileError(3000, IndexWrite);
            int percent = total == 0 ? 0 : static_cast<int>(remaining * 100 / total);
            windowPrintf(listWindow, 8, 10, "Percent data remaining: %-3d", percent);
        }
        ++pass;
        uint64_t lineOffset = textStreamPosition(dataStream);
        const char* line;
        unsigned length;
        int16_t status =
            readTextLineView(dataStream, &line, &length, lineBuffer, sizeof lineBuffer);
        if (status != 0) {
            statusCode = status;
            failWithProgress(status, DataRead);
        }
        if (line == lineBuffer && lineBuffer[0] == endOfFileMark) break;
        remaining -= length <= remaining ? length : remaining;
        // Lines of one directory mostly begin with the same raw bytes: when
        // this one begins with the bytes that gave the current directory's
        // name, only its date is left to parse.
        DirNode* d = directoryHead;
        bool sameDirectory = d && previousPrefix != 0 && length >= previousPrefix &&
                             samePrefix(line, previous, previousPrefix);
        if (sameDirectory) {
            parseDateAfter(line, length, previousPrefix, date, true);
        } else {
            unsigned prefix = 0;
            parseDirectoryAndDate(line, length, directory, date, &prefix, true);
            previousPrefix = prefix;
            std::memcpy(previous, line, prefix);
            sameDirectory = d && std::strcmp(d->record.name, directory) == 0;
        }
        if (!sameDirectory || d->record.count >= maximumRunLength) {
            if (sameDirectory) std::memcpy(directory, d->record.name, sizeof directory);
            int16_t result = newDirNode(&directoryHead);
            if (result != 0) failWithProgress(result, DataRead);
            d = directoryHead;
            // The scratch fields hold leftovers of earlier lines behind their
            // terminators; the record gets zeros there.
            std::strncpy(d->record.name, directory, sizeof d->record.name);
            std::strncpy(d->record.newest, date, sizeof d->record.newest);
            d->record.offset = static_cast<uint32_t>(lineOffset);
            d->record.count = 1;
        } else {
            ++d->record.count;
            // A shorter date leaves the rest of the longer one behind its
            // terminator, as the index file's readers expect of a build.
            if (textBelow(d->record.newest, date)) std::strcpy(d->record.newest, date);
        }
    }
    if (!directoryHead) failWithProgress(3003, DataRead);
}

namespace {

// Appends text left-aligned in a field of width (longer text whole).
char* putLeft(char* out, const char* text, size_t width) {
    size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    out += n;
    for (; n < width; ++n) *out++ = ' ';
    return out;
}

}  // namespace

// The directory line, as "%-*s  %-*s   %5d" with 24, name, 5, newest, count
// gives it; written by hand because start-up formats one per directory.
void formatDirectoryLine(DirNode* d) {
    char* out = d->textBuffer;
#ifdef __SSE2__
    // The name, at most 24 characters and ended within its 25 bytes, padded
    // to 24 with blanks in two 16-byte pieces: the record's 32 bytes of name
    // and date may be read, the 42-byte line buffer written.
    {
        const char* name = d->record.name;
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + 16));
        const __m128i zero = _mm_setzero_si128();
        unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, zero))) |
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, zero))) << 16;
        __m128i length = _mm_set1_epi8(static_cast<char>(__builtin_ctz(zeros | (1u << 24))));
        const __m128i low = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i high = _mm_add_epi8(low, _mm_set1_epi8(16));
        const __m128i blanks = _mm_set1_epi8(' ');
        __m128i keepLow = _mm_cmplt_epi8(low, length), keepHigh = _mm_cmplt_epi8(high, length);
        a = _mm_or_si128(_mm_and_si128(keepLow, a), _mm_andnot_si128(keepLow, blanks));
        b = _mm_or_si128(_mm_and_si128(keepHigh, b), _mm_andnot_si128(keepHigh, blanks));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
        out += 24;
    }
#else
    out = putLeft(out, d->record.name, 24);
#endif
    *out++ = ' ';
    *out++ = ' ';
    out = putLeft(out, d->record.newest, 5);
    *out++ = ' ';
    *out++ = ' ';
    *out++ = ' ';
    char digits[8];
    int count = d->record.count;
    unsigned magnitude = count < 0 ? static_cast<unsigned>(-count) : static_cast<unsigned>(count);
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (count < 0) digits[n++] = '-';
    for (int pad = n; pad < 5; ++pad) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    *out = 0;
}

void formatDirectoryTexts() {
    directoryHead = asDir(firstNode(asNode(directoryHead)));
    for (DirNode* d = directoryHead; d; d = d->masterNext) formatDirectoryLine(d);
}

// ---------------------------------------------------------------------------
// The index file

void readIndexFile() {
    std::memset(&storedHeader, 0, sizeof storedHeader);
    uint16_t got = 0;
    int16_t status = readFile(indexHandle, &storedHeader, sizeof storedHeader, &got);
    statusCode = status;
    if (status != 0) fatalFileError(status, IndexRead);
    if (got < sizeof storedHeader || std::memcmp(storedHeader.signature, indexSignature, 8) != 0) {
        statusCode = 3001;
        return;
    }
    if (storedHeader.dataTime != expectedHeader.dataTime ||
        storedHeader.dataDate != expectedHeader.dataDate ||
        storedHeader.dataSize != expectedHeader.dataSize) {
        statusCode = 3002;
        return;
    }
    static IndexRecord block[recordsPerBlock];
    for (;;) {
        status = readFile(indexHandle, block, sizeof block, &got);
        if (status != 0) fatalFileError(status, IndexRead);
        unsigned records = got / sizeof(IndexRecord);
        for (unsigned i = 0; i < records; ++i) {
            int16_t result = newDirNode(&directoryHead);
            if (result != 0) fatalFileError(result, IndexRead);
            std::memcpy(&directoryHead->record, &block[i], sizeof(IndexRecord));
            // The record comes from outside: its texts must end in the record.
            directoryHead->record.name[sizeof directoryHead->record.name - 1] = 0;
            directoryHead->record.newest[sizeof directoryHead->record.newest - 1] = 0;
        }
        if (got < sizeof block) break;
    }
    if (!directoryHead) fatalFileError(3004, IndexRead);
    statusCode = 0;
}

namespace {

void writeOrDie(const void* data, uint16_t count) {
    uint16_t written = 0;
    int16_t status = writeFile(indexHandle, data, count, &written);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
}

}  // namespace

void writeIndexFile() {
    // A header of zeros first: until the real one is written at the end, the
    // file is no valid index, whatever happens to the process meanwhile.
    static const IndexHeader placeholder = {};
    writeOrDie(&placeholder, sizeof placeholder);
    static IndexRecord block[recordsPerBlock];
    unsigned n = 0;
    for (DirNode* d = directoryHead; d; d = d->masterNext) {
        block[n++] = d->record;
        if (n == recordsPerBlock) {
            writeOrDie(block, static_cast<uint16_t>(n * sizeof(IndexRecord)));
            n = 0;
        }
    }
    if (n > 0) writeOrDie(block, static_cast<uint16_t>(n * sizeof(IndexRecord)));
    int16_t status = seekFile(indexHandle, 0);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
    writeOrDie(&expectedHeader, sizeof expectedHeader);
}

void loadDirectoryIndex() {
    directoryHead = nullptr;
    fileHead = nullptr;
    if (!screenless) statusPrintf("%s", programTitle);
    int16_t status = findFile(&dataFileInfo, dataFilePath);
    statusCode = status;
    if (status != 0) {
        if (status == 18) status = 2;
        if (status == platform::errFileTooLarge) status = 3005;
        fatalFileError(status, DataRead);
    }
    std::memcpy(expectedHeader.signature, indexSignature, 8);
    expectedHeader.dataTime = dataFileInfo.time;
    expectedHeader.dataDate = dataFileInfo.date;
    expectedHeader.dataSize = dataFileInfo.size;
    status = openTextStream(&dataStream, dataFilePath, textRead, 8000);
    if (status != 0) fatalFileError(status, DataRead);
    status = openFile(&indexHandle, indexFilePath, 0);
    statusCode = status;
    if (status != 0 && status != 2) fatalFileError(status, IndexRead);
    if (status == 0) {
        readIndexFile();
        formatDirectoryTexts();
        closeFile(indexHandle);
        if (statusCode != 0) {
            if (screenless) {
                // Nobody to ask: an index of an older catalogue, or one that
                // an interrupted build left, is rebuilt; any other file is
                // not overwritten.
                if (statusCode != status::indexMismatch && !storedHeaderBlank())
                    fatalFileError(statusCode, IndexRead);
            } else {
                showFileError(statusCode, IndexRead);
                if (!askYesNo("Want to rewrite this index file (N/Y)? ")) exitProgram();
                clearWindow(listWindow);
            }
            forgetFileError();
            directoryHead = nullptr;
        } else {
            return;
        }
    }
    status = createFile(&indexHandle, indexFilePath, 0);
    statusCode = status;
    if (status != 0) fatalFileError(status, IndexWrite);
    indexFileIncomplete = true;
    buildDirectoryIndex();
    formatDirectoryTexts();
    writeIndexFile();
    status = closeFile(indexHandle);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
    indexFileIncomplete = false;
}
