#include "catalogue/index.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalogue/charset.h"
#include "catalogue/linescan.h"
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
uint64_t dataFileSize = 0;
bool wideIndex = false;
uint64_t wideIndexFrom = uint64_t{1} << 32;
WideIndexHeader expectedHeader;
WideIndexHeader storedHeader;
int16_t indexHandle = -1;

namespace {

constexpr char indexSignature[8] = {'P', 'E', 'L', 'D', 'R', 'A', '0', '1'};
constexpr char wideIndexSignature[8] = {'P', 'E', 'L', 'D', 'R', 'A', '0', '2'};
// Records per block read or written: one call moves this many.
constexpr uint16_t recordsPerBlock = 65535 / sizeof(IndexRecord);
constexpr uint16_t wideRecordsPerBlock = 65535 / sizeof(WideIndexRecord);
// The build writes its records in runs of about a megabyte that end on a
// page of the index file, its length then still the header and whole
// records: the kernel takes such writes in large pages, several times
// faster than 64 KB writes that begin and end inside pages. The records
// of either kind meet a page's end every pageRecords.
constexpr uint32_t pageRecords = 2048;
constexpr uint32_t buildBlockRecords = pageRecords * 12;
static_assert(pageRecords * sizeof(IndexRecord) % 4096 == 0 &&
              pageRecords * sizeof(WideIndexRecord) % 4096 == 0);

// The length of the header of the index's kind.
uint16_t headerLength(bool wide) {
    return wide ? sizeof(WideIndexHeader) : sizeof(IndexHeader);
}

// The length of a record of the index's kind.
uint16_t recordLength(bool wide) {
    return wide ? sizeof(WideIndexRecord) : sizeof(IndexRecord);
}

// The records of the build's first run: its end the first page's end
// after the header, and 11 runs of pageRecords beyond.
uint32_t firstBuildBlock(bool wide) {
    uint32_t k = 0;
    while ((headerLength(wide) + uint64_t{k} * recordLength(wide)) % 4096 != 0) ++k;
    return k + buildBlockRecords - pageRecords;
}

// A failure after the progress text went up: the two error lines take the
// rows the progress used, so that no rest of it shows behind a shorter one.
[[noreturn]] void failWithProgress(int code, FileErrorKind kind) {
    if (!screenless) clearWindow(listWindow);
    fatalFileError(code, kind);
}

// One of our own records (of either kind, which begin alike): a count of
// at least one line and both texts ended inside the record.
template <class Record>
bool recordOfOurs(const Record& record) {
    return record.count > 0 && std::memchr(record.name, 0, sizeof record.name) &&
           std::memchr(record.newest, 0, sizeof record.newest);
}

bool bytesAt(uint64_t offset, void* bytes, uint16_t length) {
    uint16_t got = 0;
    return seekFile(indexHandle, offset) == 0 && readFile(indexHandle, bytes, length, &got) == 0 &&
           got == length;
}

// An unfinished index of the kind Record tells in a file of size bytes
// whose first 16 are zeros: the rest of its header zeros, then whole
// records, the first and the last of them ours.
template <class Record, class Header>
bool unfinishedOfKind(uint64_t size) {
    if (size < sizeof(Header)) return false;
    if constexpr (sizeof(Header) > sizeof(IndexHeader)) {
        char rest[sizeof(Header) - sizeof(IndexHeader)];
        static const char zeros[sizeof rest] = {};
        if (!bytesAt(sizeof(IndexHeader), rest, sizeof rest) ||
            std::memcmp(rest, zeros, sizeof rest) != 0)
            return false;
    }
    uint64_t records = size - sizeof(Header);
    if (records % sizeof(Record) != 0) return false;
    records /= sizeof(Record);
    if (records == 0) return true;
    Record first, last;
    return bytesAt(sizeof(Header), &first, sizeof first) && recordOfOurs(first) &&
           bytesAt(sizeof(Header) + (records - 1) * sizeof(Record), &last, sizeof last) &&
           recordOfOurs(last);
}

// What a build that was stopped before its last write leaves in the open
// index file: the header of zeros of its kind written first, then whole
// records of ours, if any. An empty file, or zeros of any other length or
// with records no build writes (a disk image, a file that only begins with
// zeros), is not taken for one.
bool unfinishedIndexOfOurs() {
    static const IndexHeader blank = {};
    if (std::memcmp(&storedHeader, &blank, sizeof blank) != 0) return false;
    uint16_t time = 0, date = 0;
    uint64_t size = 0;
    if (fileStamp(indexHandle, &time, &date, &size) != 0) return false;
    return unfinishedOfKind<IndexRecord, IndexHeader>(size) ||
           unfinishedOfKind<WideIndexRecord, WideIndexHeader>(size);
}

}  // namespace

// ---------------------------------------------------------------------------
// The build

namespace {

// What the pass carries from line to line. The records go to the index
// file a block at a time as they are made; the block's last record is the
// current directory's, which the next lines may still add to.
struct BuildPass {
    uint64_t total;        // the data file's size
    uint64_t remaining;    // less the length of every line read
    uint32_t pass;         // lines read, and the read that found the end
    uint32_t untilShown;   // passes to the next that shows the progress
    RawPrefix prefix;      // of the current directory
    uint64_t name[4];      // its name, as buildLineDirectory gives it
    uint64_t newest;       // its newest date, as buildDateOrder gives it
    uint64_t newestField;  // its record's newest field (7 bytes), written when it ends
    int shownPercent;      // the figure on the screen
    IndexRecord* block;    // buildBlockRecords records not yet written
    uint32_t* high;        // the high halves of their offsets (a wide index's)
    uint32_t used;         // records in block; the last is the current one
    uint32_t capacity;     // records the block takes before it is written
    uint32_t written;      // records in the index file before the block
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

void writeOrDie(const void* data, uint32_t count) {
    int16_t status = writeFileLong(indexHandle, data, count);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
}

// The block's records after those in the index file.
void writeRecordBlock(BuildPass& b) {
    if (b.used == 0) return;
    if (wideIndex) {
        static WideIndexRecord wide[buildBlockRecords];
        for (uint32_t i = 0; i < b.used; ++i) {
            const IndexRecord& r = b.block[i];
            std::memcpy(wide[i].name, r.name, sizeof wide[i].name);
            std::memcpy(wide[i].newest, r.newest, sizeof wide[i].newest);
            wide[i].offset = uint64_t{b.high[i]} << 32 | r.offset;
            wide[i].count = r.count;
        }
        writeOrDie(wide, b.used * sizeof(WideIndexRecord));
    } else {
        writeOrDie(b.block, b.used * sizeof(IndexRecord));
    }
    b.written += b.used;
    b.used = 0;
    b.capacity = buildBlockRecords;
}

// The bytes [0, n) of a word, n at most 7.
inline uint64_t lowBytes(unsigned n) {
    return (1ULL << (8 * n)) - 1;
}

// A line's date against its record's newest (newest as buildDateOrder
// gives it, field the record's newest field as it is to be written): a
// newer one is kept, a shorter date leaving the rest of the longer one
// behind its terminator, as the index file's readers expect of a build.
// Without a branch: a newer date comes at random.
inline void keepNewer(uint64_t* newest, uint64_t* field, const BuildDate& date) {
    uint64_t order = buildDateOrder(date.bytes);
    uint64_t newer = 0 - static_cast<uint64_t>(order > *newest);
    uint64_t kept = (*field & ~lowBytes(date.length + 1)) | date.bytes;
    *field = (kept & newer) | (*field & ~newer);
    *newest = (order & newer) | (*newest & ~newer);
}

// A record's name from the four words of a joined one: stored a word at a
// time, as they were made, so that no read waits on parts of two writes.
inline void putName(char* to, const uint64_t* name) {
    std::memcpy(to, &name[0], 8);
    std::memcpy(to + 8, &name[1], 8);
    std::memcpy(to + 16, &name[2], 8);
    to[24] = 0;
}

// A line joins the records: the current directory's run when it has that
// directory (sameRaw: known from its raw fields), else a new record.
// directory is as buildLineDirectory gives it, four words, zeros after the
// name: it is compared with the current name whole.
void addBuildLine(BuildPass& b, const uint64_t* directory, bool sameRaw, const BuildDate& date,
                  uint64_t offset) {
    IndexRecord* d = b.used ? b.block + b.used - 1 : nullptr;
    bool same =
        sameRaw || (b.used && ((directory[0] ^ b.name[0]) | (directory[1] ^ b.name[1]) |
                               (directory[2] ^ b.name[2]) | (directory[3] ^ b.name[3])) == 0);
    if (same && d->count < maximumRunLength) {
        ++d->count;
        keepNewer(&b.newest, &b.newestField, date);
        return;
    }
    if (!same) std::memcpy(b.name, directory, sizeof b.name);
    if (b.used) std::memcpy(d->newest, &b.newestField, sizeof d->newest);
    // The last place stands for no directory in the table's view links.
    if (b.written + b.used == noDirectory - 1)
        failWithProgress(status::insufficientMemory, DataRead);
    // Every record in a full block is finished: the new one begins the next.
    if (b.used == b.capacity) writeRecordBlock(b);
    d = b.block + b.used++;
    putName(d->name, b.name);
    b.newestField = date.bytes;
    b.newest = buildDateOrder(date.bytes);
    d->offset = static_cast<uint32_t>(offset);
    b.high[b.used - 1] = static_cast<uint32_t>(offset >> 32);
    d->count = 1;
}

// At every 100th line, before it is read.
inline void countPass(BuildPass& b) {
    if (--b.untilShown == 0) {
        b.untilShown = 100;
        if (!screenless) showBuildProgress(b);
    }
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
    uint64_t directory[buildNameRoom / 8];
    const BuildJoin join = buildLineJoin();
    auto add = [&](const BuildLine& l) {
        const char* line = data + l.start;
        if (!l.sameRaw) join(line, l, reinterpret_cast<char*>(directory));
        addBuildLine(b, directory, l.sameRaw, buildLineDateBytes(line, l), base + l.start);
    };
    // The lines before the next that shows the progress are counted
    // together: the same counts, and the same figure shown.
    for (uint32_t i = 0; i < n;) {
        uint32_t quiet = std::min<uint32_t>(n - i, b.untilShown - 1);
        uint64_t bytes = 0;
        for (uint32_t end = i + quiet; i < end;) {
            if (!lines[i].sameRaw || b.used == 0) {
                bytes += lines[i].length;
                add(lines[i]);
                ++i;
                continue;
            }
            // A stretch of the current directory's lines, its record's
            // count and newest date held here meanwhile (as addBuildLine
            // keeps them); a run at a record's limit goes on the general way.
            IndexRecord* d = b.block + b.used - 1;
            int32_t count = d->count;
            uint64_t newest = b.newest, field = b.newestField;
            for (; i < end && lines[i].sameRaw && count < maximumRunLength; ++i) {
                const BuildLine& l = lines[i];
                bytes += l.length;
                keepNewer(&newest, &field, buildLineDateBytes(data + l.start, l));
                ++count;
            }
            d->count = static_cast<int16_t>(count);
            b.newest = newest;
            b.newestField = field;
            if (i < end && lines[i].sameRaw) {
                bytes += lines[i].length;
                add(lines[i]);
                ++i;
            }
        }
        b.untilShown -= quiet;
        b.pass += quiet;
        b.remaining -= bytes <= b.remaining ? bytes : b.remaining;
        if (i < n) {
            countPass(b);
            countLength(b, lines[i].length);
            add(lines[i]);
            ++i;
        }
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
    uint64_t directory[buildNameRoom / 8];
    bool same = b.prefix.length != 0 && bounds.prefix == b.prefix.length &&
                sameBuildPrefix(line, b.prefix.bytes, bounds.prefix);
    if (!same) {
        buildLineDirectory(line, bounds, reinterpret_cast<char*>(directory));
        keepRawPrefix(&b.prefix, line, bounds.prefix);
    }
    addBuildLine(b, directory, same, buildLineDateBytes(line, bounds), lineOffset);
    return true;
}

}  // namespace

uint32_t buildDirectoryIndex() {
    if (!screenless) {
        windowPrintf(listWindow, 6, 10, "Creating index file %s", indexFilePath);
        showLegend("ESC-Cancel");
    }
    freeDirectoryChain(&directoryHead);
    BuildPass b;
    static IndexRecord block[buildBlockRecords];
    static uint32_t high[buildBlockRecords];
    b.block = block;
    b.high = high;
    b.used = 0;
    b.capacity = firstBuildBlock(wideIndex);
    b.written = 0;
    b.total = dataFileSize;
    b.remaining = b.total;
    b.pass = 0;
    b.untilShown = 1;
    b.prefix = {};
    b.newest = 0;
    b.shownPercent = -1;
    for (;;) {
        if (readLinesFast(b) > 0) continue;
        countPass(b);
        if (!readLineSlowly(b)) break;
    }
    if (b.used == 0) failWithProgress(status::dataFileEmpty, DataRead);
    std::memcpy(b.block[b.used - 1].newest, &b.newestField, sizeof b.block[0].newest);
    writeRecordBlock(b);
    return b.written;
}

namespace {

void readWideRecords(bool sized, uint64_t size);

// The table taken from the records that the build wrote to the index file:
// mapped in place, as a start-up with a valid index takes them (their pages
// are in memory already), else read. Memory running short is the build's
// failure, as when the table was built in memory.
void takeBuiltTable(uint32_t records) {
    if (wideIndex) {
        int16_t status = seekFile(indexHandle, sizeof(WideIndexHeader));
        statusCode = status;
        if (status != 0) fatalFileError(status, IndexRead);
        readWideRecords(true,
                        sizeof(WideIndexHeader) + uint64_t{records} * sizeof(WideIndexRecord));
        return;
    }
    // An index of 4 GiB or more (very many short directories) cannot be
    // mapped: it is read.
    const uint64_t whole = sizeof(IndexHeader) + uint64_t{records} * sizeof(IndexRecord);
    const uint32_t size = whole <= UINT32_MAX ? static_cast<uint32_t>(whole) : 0;
    if (void* mapping = size ? platform::mapHandle(indexHandle, size) : nullptr) {
        DirNode* first =
            reinterpret_cast<DirNode*>(static_cast<char*>(mapping) + sizeof(IndexHeader));
        adoptMappedDirectories(mapping, size, first, records);
        return;
    }
    int16_t result = reserveDirectories(records);
    if (result != 0) failWithProgress(result, DataRead);
    int16_t status = seekFile(indexHandle, sizeof(IndexHeader));
    statusCode = status;
    if (status != 0) fatalFileError(status, IndexRead);
    DirectoryTable& t = directoryTable;
    while (t.count < records) {
        uint32_t n = std::min<uint32_t>(recordsPerBlock, records - t.count);
        uint16_t got = 0;
        status = readFile(indexHandle, t.entries + t.count, n * sizeof(IndexRecord), &got);
        statusCode = status;
        if (status != 0) fatalFileError(status, IndexRead);
        if (got != n * sizeof(IndexRecord)) fatalFileError(status::invalidIndexFile, IndexRead);
        t.count += n;
    }
}

}  // namespace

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
    char* out = putCellField(line, directoryName(d), sizeof d->record.name - 1, 24, false);
    out = putCellField(out, "  ", 2, 2, false);
    out = putCellField(out, directoryNewest(d), sizeof d->record.newest - 1, 5, false);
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
    const char* name = directoryName(d);
    const char* newest = directoryNewest(d);
    if (catalogueCharset == Charset::Utf8 && (!isAscii(name) || !isAscii(newest)))
        return formatUtf8DirectoryLine(d, line);
    char* out = line;
    out = putLeft(out, name, 24);
    *out++ = ' ';
    *out++ = ' ';
    out = putLeft(out, newest, 5);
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

// The records of the wide index after its header, copied into the table
// (the high halves of their offsets beside it), read in blocks.
void readWideRecords(bool sized, uint64_t size) {
    if (sized && size > sizeof(WideIndexHeader)) {
        uint64_t whole = (size - sizeof(WideIndexHeader)) / sizeof(WideIndexRecord);
        int16_t result = whole < noDirectory ? reserveDirectories(static_cast<uint32_t>(whole))
                                             : status::insufficientMemory;
        if (result != 0) fatalFileError(result, IndexRead);
    }
    static WideIndexRecord block[wideRecordsPerBlock];
    DirNode* last = nullptr;
    for (;;) {
        uint16_t got = 0;
        int16_t status = readFile(indexHandle, block, sizeof block, &got);
        if (status != 0) fatalFileError(status, IndexRead);
        unsigned records = got / sizeof(WideIndexRecord);
        for (unsigned i = 0; i < records; ++i) {
            int16_t result = newDirNode(&last);
            if (result == 0) result = setDirectoryOffset(last, block[i].offset);
            if (result != 0) fatalFileError(result, IndexRead);
            IndexRecord& r = last->record;
            // The record comes from outside: its texts must end in the record.
            std::memcpy(r.name, block[i].name, sizeof r.name - 1);
            std::memcpy(r.newest, block[i].newest, sizeof r.newest - 1);
            r.count = block[i].count;
        }
        if (got < sizeof block) break;
    }
}

// The header of the open index file: its first 16 bytes, and a wide
// header's last 4 where the signature is the wide kind's. Returns how many
// bytes were read; ends the program on a read error.
uint16_t readHeader(int16_t handle, WideIndexHeader* header) {
    uint16_t got = 0;
    int16_t status = readFile(handle, header, sizeof(IndexHeader), &got);
    statusCode = status;
    if (status != 0) fatalFileError(status, IndexRead);
    if (got == sizeof(IndexHeader) && std::memcmp(header->signature, wideIndexSignature, 8) == 0) {
        uint16_t more = 0;
        status =
            readFile(handle, reinterpret_cast<char*>(header) + got, sizeof *header - got, &more);
        statusCode = status;
        if (status != 0) fatalFileError(status, IndexRead);
        got += more;
    }
    return got;
}

// Whether a header read from an index file (got bytes of it) is that of an
// index of the data file as opened, of the kind its size asks for: 0,
// status::invalidIndexFile or status::indexMismatch.
int16_t headerStatus(const WideIndexHeader& header, uint16_t got) {
    if (got < headerLength(wideIndex) ||
        std::memcmp(header.signature, expectedHeader.signature, 8) != 0)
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
    uint16_t got = readHeader(indexHandle, &storedHeader);
    statusCode = headerStatus(storedHeader, got);
    if (statusCode != 0) return;
    // The records are used in place: the file mapped, nothing of it read
    // yet (a record's texts are ended when they are first asked for:
    // directoryName). Where it cannot be mapped they go straight into the
    // table, made as large as the file's size says at once, each record's
    // texts ended, and a file that has grown since is read on.
    uint16_t time = 0, date = 0;
    uint64_t size = 0;
    bool sized = fileStamp(indexHandle, &time, &date, &size) == 0;
    DirectoryTable& t = directoryTable;
    if (wideIndex) {
        readWideRecords(sized, size);
        if (t.count == 0) fatalFileError(status::indexFileEmpty, IndexRead);
        directoryHead = t.entries;
        statusCode = 0;
        return;
    }
    // Past 4 GiB a narrow index cannot be mapped: it is read.
    uint32_t whole = sized && size > sizeof(IndexHeader) && size <= UINT32_MAX
                         ? static_cast<uint32_t>((size - sizeof(IndexHeader)) / sizeof(IndexRecord))
                         : 0;
    uint32_t mappedSize = sizeof(IndexHeader) + whole * sizeof(IndexRecord);
    if (void* mapping = whole > 0 ? platform::mapHandle(indexHandle, mappedSize) : nullptr) {
        DirNode* first =
            reinterpret_cast<DirNode*>(static_cast<char*>(mapping) + sizeof(IndexHeader));
        adoptMappedDirectories(mapping, mappedSize, first, whole);
        directoryHead = first;
        statusCode = 0;
        return;
    }
    if (sized && size > sizeof(IndexHeader)) {
        // One block more: the read that finds the end has room too.
        uint64_t records = (size - sizeof(IndexHeader)) / sizeof(IndexRecord) + recordsPerBlock;
        int16_t result = records < noDirectory ? reserveDirectories(static_cast<uint32_t>(records))
                                               : status::insufficientMemory;
        if (result != 0) fatalFileError(result, IndexRead);
    }
    for (;;) {
        if (t.capacity - t.count < recordsPerBlock) {
            int16_t result = reserveDirectories(recordsPerBlock);
            if (result != 0) fatalFileError(result, IndexRead);
        }
        DirNode* block = t.entries + t.count;
        int16_t status = readFile(indexHandle, block, recordsPerBlock * sizeof(IndexRecord), &got);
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

void writeIndexFile() {
    // The header of zeros and the records are in place (loadDirectoryIndex
    // and the build wrote them); the real header comes last.
    int16_t status = seekFile(indexHandle, 0);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
    // A narrow header is the wide one's first 16 bytes.
    writeOrDie(&expectedHeader, headerLength(wideIndex));
}

void openDataFile() {
    int16_t status = findFile(&dataFileInfo, dataFilePath);
    statusCode = status;
    // A data file of 4 GiB or more has no find record: its time, date and
    // size come from the open file.
    bool large = status == platform::errFileTooLarge;
    if (status != 0 && !large) {
        if (status == status::noMoreFiles) status = status::fileNotFound;
        fatalFileError(status, DataRead);
    }
    status = openTextStream(&dataStream, dataFilePath, textRead, textBufferRequest);
    if (status != 0) fatalFileError(status, DataRead);
    dataFileSize = dataFileInfo.size;
    if (large) {
        uint16_t time = 0, date = 0;
        status = fileStamp(dataStream->handle, &time, &date, &dataFileSize);
        statusCode = status;
        if (status != 0) fatalFileError(status, DataRead);
        dataFileInfo.time = time;
        dataFileInfo.date = date;
        dataFileInfo.size =
            dataFileSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(dataFileSize);
    }
}

void openCatalogue() {
    freeDirectoryChain(&directoryHead);
    fileHead = nullptr;
    if (!screenless) statusPrintf("%s", programTitle);
    openDataFile();
    wideIndex = dataFileSize >= wideIndexFrom;
    std::memcpy(expectedHeader.signature, wideIndex ? wideIndexSignature : indexSignature, 8);
    expectedHeader.dataTime = dataFileInfo.time;
    expectedHeader.dataDate = dataFileInfo.date;
    expectedHeader.dataSize = dataFileSize;
    decideCatalogueCharset();
    platform::setTypedUtf8(catalogueCharset == Charset::Utf8);
}

bool validIndexPresent() {
    int16_t handle = -1;
    if (openFile(&handle, indexFilePath, platform::accessRead) != 0) return false;
    // The size first: a file of no size (a pipe, a device) is not read.
    uint16_t time = 0, date = 0;
    uint64_t size = 0;
    WideIndexHeader header{};
    bool valid = fileStamp(handle, &time, &date, &size) == 0 &&
                 size >= headerLength(wideIndex) + recordLength(wideIndex) &&
                 headerStatus(header, readHeader(handle, &header)) == 0;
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
        status = openFile(&indexHandle, indexFilePath, platform::accessRead);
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
    static const WideIndexHeader placeholder = {};
    writeOrDie(&placeholder, headerLength(wideIndex));
    uint32_t records = buildDirectoryIndex();
    writeIndexFile();
    takeBuiltTable(records);
    formatDirectoryTexts();
    status = closeFile(indexHandle);
    statusCode = status;
    if (status != 0) failWithProgress(status, IndexWrite);
    indexFileIncomplete = false;
    if (newInCache) noteIndexInCache();
}
