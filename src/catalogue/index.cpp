#include "catalogue/index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalogue/charset.h"
#include "catalogue/linescan.h"
#include "catalogue/selection.h"
#include "files/bytemasks.h"
#include "files/fileservices.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "frame/title.h"
#include "platform/platform.h"
#include "screen/celltext.h"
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

// One of our own records: a count of at least one line and both texts
// ended inside the record.
bool recordOfOurs(const IndexRecord& record) {
    return record.count > 0 && std::memchr(record.name, 0, sizeof record.name) &&
           std::memchr(record.newest, 0, sizeof record.newest);
}

bool recordAt(uint32_t offset, IndexRecord* record) {
    uint16_t got = 0;
    return seekFile(indexHandle, offset) == 0 &&
           readFile(indexHandle, record, sizeof *record, &got) == 0 && got == sizeof *record;
}

// What a build that was stopped before its last write leaves in the open
// index file: the header of zeros written first, then whole records of ours,
// if any. An empty file, or zeros of any other length or with records no
// build writes (a disk image, a file that only begins with zeros), is not
// taken for one.
bool unfinishedIndexOfOurs() {
    static const IndexHeader blank = {};
    if (std::memcmp(&storedHeader, &blank, sizeof blank) != 0) return false;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    if (fileStamp(indexHandle, &time, &date, &size) != 0 || size < sizeof blank) return false;
    uint32_t records = size - sizeof blank;
    if (records % sizeof(IndexRecord) != 0) return false;
    records /= sizeof(IndexRecord);
    if (records == 0) return true;
    IndexRecord first, last;
    return recordAt(sizeof blank, &first) && recordOfOurs(first) &&
           recordAt(sizeof blank + (records - 1) * sizeof(IndexRecord), &last) &&
           recordOfOurs(last);
}

}  // namespace

// ---------------------------------------------------------------------------
// The build

namespace {

// What the pass carries from line to line.
struct BuildPass {
    uint32_t total;      // the data file's size
    uint64_t remaining;  // less the length of every line read
    uint32_t pass;       // lines read, and the read that found the end
    RawPrefix prefix;    // of the current directory
    uint64_t newest;     // its newest date, as buildDateOrder gives it
    int shownPercent;    // the figure on the screen
    DirNode* last;       // the table's last directory, or null
};

// At every 100th line: ESC among the waiting keys ends the build; the
// share of the data not yet read.
void showBuildProgress(BuildPass& b) {
    if (drainKeys(keys::Esc)) fatalFileError(status::canceled, IndexWrite);
    int percent = b.total == 0 ? 0 : static_cast<int>(b.remaining * 100 / b.total);
    // The same figure again would change nothing on the screen.
    if (b.pass == 0 || percent != b.shownPercent)
        windowPrintf(listWindow, 8, 10, "Percent data remaining: %-3d", percent);
    b.shownPercent = percent;
}

void countLength(BuildPass& b, unsigned length) {
    b.remaining -= length <= b.remaining ? length : b.remaining;
}

// text into a field of size bytes, zeros after it.
void copyPadded(char* field, const char* text, size_t size) {
    size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
    std::memset(field + n, 0, size - n);
}

// A line joins the table: the current directory's run when it has that
// directory (sameRaw: known from its raw fields), else a new entry.
void addBuildLine(BuildPass& b, const char* directory, bool sameRaw, const BuildDate& date,
                  uint64_t offset) {
    DirNode* d = b.last;
    bool same = sameRaw || (d && std::strcmp(d->record.name, directory) == 0);
    uint64_t order = buildDateOrder(date.bytes);
    if (same && d->record.count < maximumRunLength) {
        ++d->record.count;
        // A shorter date leaves the rest of the longer one behind its
        // terminator, as the index file's readers expect of a build.
        if (order > b.newest) {
            std::memcpy(d->record.newest, &date.bytes, date.length + 1);
            b.newest = order;
        }
        return;
    }
    char name[25];
    std::memcpy(name, same ? d->record.name : directory, sizeof name);
    int16_t result = newDirNode(&b.last);
    if (result != 0) failWithProgress(result, DataRead);
    d = b.last;
    // The scratch fields hold leftovers of earlier lines behind their
    // terminators; the record gets zeros there.
    copyPadded(d->record.name, name, sizeof d->record.name);
    std::memcpy(d->record.newest, &date.bytes, sizeof d->record.newest);
    b.newest = order;
    d->record.offset = static_cast<uint32_t>(offset);
    d->record.count = 1;
}

// At every 100th line, before it is read.
inline void countPass(BuildPass& b) {
    if (b.pass % 100 == 0 && !screenless) showBuildProgress(b);
    ++b.pass;
}

// The lines the fast scan takes straight from the stream's buffer: how many
// it took (0 when the next line is not of that kind). The progress is shown
// between them as for lines read one by one.
uint32_t readLinesFast(BuildPass& b) {
    const char* data;
    uint32_t available;
    bufferedText(dataStream, &data, &available);
    if (available == 0) return 0;
    static BuildLine lines[400];
    uint32_t n = scanBuildLines(data, available, lines, 400, &b.prefix);
    uint64_t base = textStreamPosition(dataStream);
    char directory[25];
    for (uint32_t i = 0; i < n; ++i) {
        const BuildLine& l = lines[i];
        const char* line = data + l.start;
        countPass(b);
        countLength(b, l.length);
        if (!l.sameRaw) buildLineDirectory(line, l, directory);
        addBuildLine(b, directory, l.sameRaw, buildLineDateBytes(line, l), base + l.start);
    }
    if (n > 0) skipBufferedText(dataStream, lines[n - 1].start + lines[n - 1].next);
    return n;
}

// One line through the line reader, for every line the fast scan leaves
// (carriage returns inside, zero bytes, byte 26, the buffer's end): false at
// the end of the data.
bool readLineSlowly(BuildPass& b) {
    uint64_t lineOffset = textStreamPosition(dataStream);
    const char* line;
    unsigned length;
    // The line in the stream's buffer, or a copy here: either may be read
    // 64 bytes past its end.
    static char copy[256 + 64];
    int16_t status = readTextLineView(dataStream, &line, &length, copy, 256);
    if (status != 0) {
        statusCode = status;
        failWithProgress(status, DataRead);
    }
    if (line == copy && copy[0] == endOfFileMark) return false;
    countLength(b, length);
    BuildLine bounds;
    findLineFields(line, length, &bounds);
    char directory[25];
    bool same = b.prefix.length != 0 && bounds.prefix == b.prefix.length &&
                sameBuildPrefix(line, b.prefix.bytes, bounds.prefix);
    if (!same) {
        buildLineDirectory(line, bounds, directory);
        keepRawPrefix(&b.prefix, line, bounds.prefix);
    }
    addBuildLine(b, directory, same, buildLineDateBytes(line, bounds), lineOffset);
    return true;
}

}  // namespace

void buildDirectoryIndex() {
    if (!screenless) {
        windowPrintf(listWindow, 6, 10, "Creating index file %s", indexFilePath);
        showLegend("ESC-Cancel");
    }
    freeDirectoryChain(&directoryHead);
    BuildPass b;
    b.last = nullptr;
    b.total = dataFileInfo.size;
    b.remaining = b.total;
    b.pass = 0;
    b.prefix.length = 0;
    b.newest = 0;
    b.shownPercent = -1;
    for (;;) {
        if (readLinesFast(b) > 0) continue;
        countPass(b);
        if (!readLineSlowly(b)) break;
    }
    if (directoryTable.count == 0) failWithProgress(status::dataFileEmpty, DataRead);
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

namespace {

// The count as "%5d" gives it.
char* putCount(char* out, int count) {
    char digits[8];
    unsigned magnitude = count < 0 ? static_cast<unsigned>(-count) : static_cast<unsigned>(count);
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (count < 0) digits[n++] = '-';
    for (int pad = n; pad < 5; ++pad) *out++ = ' ';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// The line of a directory whose name is UTF-8 past ASCII: its fields padded
// by cells.
const char* formatUtf8DirectoryLine(const DirNode* d, char* line) {
    char* out = putCellField(line, d->record.name, sizeof d->record.name - 1, 24, false);
    out = putCellField(out, "  ", 2, 2, false);
    out = putCellField(out, d->record.newest, sizeof d->record.newest - 1, 5, false);
    out = putCellField(out, "   ", 3, 3, false);
    out = putCount(out, d->record.count);
    *out = 0;
    return line;
}

}  // namespace

// The directory line, as "%-*s  %-*s   %5d" with 24, name, 5, newest, count
// gives it; written by hand because a list row makes one each time it is
// painted. In UTF-8 the fields are padded by cells (only the ASCII ones
// take the fast way).
const char* formatDirectoryLine(const DirNode* d, char* line) {
    if (catalogueCharset == Charset::Utf8 &&
        (!isAscii(d->record.name) || !isAscii(d->record.newest)))
        return formatUtf8DirectoryLine(d, line);
    char* out = line;
#ifdef PELDRA_SSE2
    // The name, at most 24 characters and ended within its 25 bytes, padded
    // to 24 with blanks in two 16-byte pieces: the record's 32 bytes of name
    // and date may be read, the line buffer written.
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
    out = putCount(out, d->record.count);
    *out = 0;
    return line;
}

void formatDirectoryTexts() {
    directoryHead = directoryTable.count ? directoryTable.entries : nullptr;
    viewAllDirectories();
    // Room for a date selection's view links now, so that a selection
    // cannot fail for want of it (the pages are touched only by one).
    int16_t result = allocateDirectoryLinks();
    if (result != 0) fatalFileError(result, IndexRead);
}

namespace {

ListItem* directoryNext(const ListItem* item) {
    return asItem(nextDir(asDir(item)));
}

ListItem* directoryPrev(const ListItem* item) {
    return asItem(prevDir(asDir(item)));
}

const char* directoryText(const ListItem* item, char* buffer) {
    return formatDirectoryLine(asDir(item), buffer);
}

}  // namespace

const ListChain directoryChain = {directoryNext, directoryPrev, directoryText};

// ---------------------------------------------------------------------------
// The index file

namespace {

// Whether a header read from an index file (got bytes of it) is that of an
// index of the data file as opened: 0, status::invalidIndexFile or
// status::indexMismatch.
int16_t headerStatus(const IndexHeader& header, uint16_t got) {
    if (got < sizeof header || std::memcmp(header.signature, indexSignature, 8) != 0)
        return status::invalidIndexFile;
    if (header.dataTime != expectedHeader.dataTime || header.dataDate != expectedHeader.dataDate ||
        header.dataSize != expectedHeader.dataSize)
        return status::indexMismatch;
    return 0;
}

}  // namespace

void readIndexFile() {
    freeDirectoryChain(&directoryHead);
    std::memset(&storedHeader, 0, sizeof storedHeader);
    uint16_t got = 0;
    int16_t status = readFile(indexHandle, &storedHeader, sizeof storedHeader, &got);
    statusCode = status;
    if (status != 0) fatalFileError(status, IndexRead);
    statusCode = headerStatus(storedHeader, got);
    if (statusCode != 0) return;
    // The records are read in place: the file mapped, each record's texts
    // ended in it (a page written to stays in memory, the file is not
    // changed). Where it cannot be mapped they go straight into the table,
    // made as large as the file's size says at once, and a file that has
    // grown since is read on.
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    bool sized = fileStamp(indexHandle, &time, &date, &size) == 0;
    uint32_t whole = sized && size > sizeof storedHeader
                         ? (size - sizeof storedHeader) / sizeof(IndexRecord)
                         : 0;
    uint32_t mappedSize = sizeof storedHeader + whole * sizeof(IndexRecord);
    if (void* mapping = whole > 0 ? platform::mapHandle(indexHandle, mappedSize) : nullptr) {
        DirNode* first =
            reinterpret_cast<DirNode*>(static_cast<char*>(mapping) + sizeof storedHeader);
        for (uint32_t i = 0; i < whole; ++i) {
            IndexRecord& r = first[i].record;
            if (r.name[sizeof r.name - 1] != 0) r.name[sizeof r.name - 1] = 0;
            if (r.newest[sizeof r.newest - 1] != 0) r.newest[sizeof r.newest - 1] = 0;
        }
        adoptMappedDirectories(mapping, mappedSize, first, whole);
        directoryHead = first;
        statusCode = 0;
        return;
    }
    if (sized && size > sizeof storedHeader) {
        // One block more: the read that finds the end has room too.
        int16_t result = reserveDirectories((size - sizeof storedHeader) / sizeof(IndexRecord) +
                                            recordsPerBlock);
        if (result != 0) fatalFileError(result, IndexRead);
    }
    DirectoryTable& t = directoryTable;
    for (;;) {
        if (t.capacity - t.count < recordsPerBlock) {
            int16_t result = reserveDirectories(recordsPerBlock);
            if (result != 0) fatalFileError(result, IndexRead);
        }
        DirNode* block = t.entries + t.count;
        status = readFile(indexHandle, block, recordsPerBlock * sizeof(IndexRecord), &got);
        if (status != 0) fatalFileError(status, IndexRead);
        unsigned records = got / sizeof(IndexRecord);
        for (unsigned i = 0; i < records; ++i) {
            // The record comes from outside: its texts must end in the record.
            block[i].record.name[sizeof block[i].record.name - 1] = 0;
            block[i].record.newest[sizeof block[i].record.newest - 1] = 0;
        }
        t.count += records;
        if (got < recordsPerBlock * sizeof(IndexRecord)) break;
    }
    if (t.count == 0) fatalFileError(status::indexFileEmpty, IndexRead);
    directoryHead = t.entries;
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
    // The header of zeros is in place (loadDirectoryIndex wrote it at once);
    // the records follow it, the real header comes last.
    const DirectoryTable& t = directoryTable;
    for (uint32_t n = 0; n < t.count; n += recordsPerBlock) {
        uint32_t records = std::min<uint32_t>(recordsPerBlock, t.count - n);
        writeOrDie(t.entries + n, static_cast<uint16_t>(records * sizeof(IndexRecord)));
    }
    int16_t status = seekFile(indexHandle, 0);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
    writeOrDie(&expectedHeader, sizeof expectedHeader);
}

void openDataFile() {
    int16_t status = findFile(&dataFileInfo, dataFilePath);
    statusCode = status;
    if (status != 0) {
        if (status == status::noMoreFiles) status = status::fileNotFound;
        if (status == platform::errFileTooLarge) status = status::dataFileTooLarge;
        fatalFileError(status, DataRead);
    }
    status = openTextStream(&dataStream, dataFilePath, textRead, textBufferRequest);
    if (status != 0) fatalFileError(status, DataRead);
}

void openCatalogue() {
    freeDirectoryChain(&directoryHead);
    fileHead = nullptr;
    if (!screenless) statusPrintf("%s", programTitle);
    openDataFile();
    std::memcpy(expectedHeader.signature, indexSignature, 8);
    expectedHeader.dataTime = dataFileInfo.time;
    expectedHeader.dataDate = dataFileInfo.date;
    expectedHeader.dataSize = dataFileInfo.size;
    decideCatalogueCharset();
    platform::setTypedUtf8(catalogueCharset == Charset::Utf8);
}

bool validIndexPresent() {
    int16_t handle = -1;
    if (openFile(&handle, indexFilePath, 0) != 0) return false;
    // The size first: a file of no size (a pipe, a device) is not read.
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    IndexHeader header{};
    uint16_t got = 0;
    bool valid = fileStamp(handle, &time, &date, &size) == 0 &&
                 size >= sizeof header + sizeof(IndexRecord) &&
                 readFile(handle, &header, sizeof header, &got) == 0 &&
                 headerStatus(header, got) == 0;
    closeFile(handle);
    return valid;
}

void loadDirectoryIndex() {
    openCatalogue();
    readOrBuildIndex();
}

void readOrBuildIndex() {
    int16_t status = 0;
    // An index that must be written where the default one cannot be (a
    // read-only medium) goes to the cache, which is then looked at as the
    // default place was: a valid index there is read, any other rebuilt.
    for (;;) {
        status = openFile(&indexHandle, indexFilePath, 0);
        statusCode = status;
        if (status != 0 && status != status::fileNotFound) fatalFileError(status, IndexRead);
        if (status == status::fileNotFound) {
            if (moveIndexToCache()) continue;
            break;
        }
        readIndexFile();
        formatDirectoryTexts();
        // Nobody to ask in a script: an index of an older catalogue, or one
        // that an interrupted build left, is rebuilt; any other file is not
        // overwritten.
        bool rebuildUnasked = statusCode == status::indexMismatch ||
                              (statusCode == status::invalidIndexFile && unfinishedIndexOfOurs());
        closeFile(indexHandle);
        if (statusCode == 0) return;
        if (moveIndexToCache()) continue;
        if (screenless) {
            if (!rebuildUnasked) fatalFileError(statusCode, IndexRead);
        } else {
            showFileError(statusCode, IndexRead);
            if (!askYesNo("Want to rewrite this index file (N/Y)? ")) exitProgram();
            clearWindow(listWindow);
        }
        forgetFileError();
        freeDirectoryChain(&directoryHead);
        break;
    }
    // Said once, when the index is first made in the cache.
    bool newInCache = indexInCache && status == status::fileNotFound;
    status = createFile(&indexHandle, indexFilePath, 0);
    statusCode = status;
    // A path that has come to name the open data file (a link made meanwhile,
    // /proc/self/fd/N) is refused as the data file named as the index is.
    if (status == platform::errFileOpenAlready) fatalFileError(status::indexIsDataFile, IndexRead);
    if (status != 0) fatalFileError(status, IndexWrite);
    indexFileIncomplete = true;
    // A header of zeros first: until the real one is written at the end, the
    // file is no valid index, and one left by a build that was stopped can
    // be told from other files.
    static const IndexHeader placeholder = {};
    writeOrDie(&placeholder, sizeof placeholder);
    buildDirectoryIndex();
    formatDirectoryTexts();
    writeIndexFile();
    status = closeFile(indexHandle);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
    indexFileIncomplete = false;
    if (newInCache) noteIndexInCache();
}
