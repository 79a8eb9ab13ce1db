// The directory index: built by one pass over the data file, kept in the
// index file between runs, and validated against the data file's time stamp
// and size at every start.
#pragma once

#include <cstdint>

#include "catalogue/nodes.h"
#include "files/textstream.h"
#include "platform/find_record.h"

// The index file's header (16 bytes, little-endian), for a data file of
// less than 4 GiB.
#pragma pack(push, 1)
struct IndexHeader {
    char signature[8];  // "PELDRA01", no terminator
    uint16_t dataTime;  // the data file's DOS packed time, date and size
    uint16_t dataDate;
    uint32_t dataSize;
};
#pragma pack(pop)
static_assert(sizeof(IndexHeader) == 16);

// The wide index, for a data file of 4 GiB or more: the same header and
// records with the size and the offsets in 64 bits. Its first 16 bytes read
// as an IndexHeader hold the signature, the time and date and the size's
// low half.
#pragma pack(push, 1)
struct WideIndexHeader {
    char signature[8];  // "PELDRA02", no terminator
    uint16_t dataTime;
    uint16_t dataDate;
    uint64_t dataSize;
};
struct WideIndexRecord {
    char name[25];    // zero-terminated
    char newest[7];   // zero-terminated
    uint64_t offset;  // byte offset of the directory's first line
    int16_t count;
};
#pragma pack(pop)
static_assert(sizeof(WideIndexHeader) == 20);
static_assert(sizeof(WideIndexRecord) == 42);

// Data files of this size or more get the wide index; 4 GiB (tests lower
// it).
extern uint64_t wideIndexFrom;

// The longest run of lines one index record can count; a longer run of one
// directory is split into records of the same name.
constexpr int16_t maximumRunLength = 32767;

// Written here at start-up, read by the file lists and the screens.
extern DirNode* directoryHead;   // the table's first directory once loaded, else null
extern TextStream* dataStream;   // the data file, open for the whole run
extern FindRecord dataFileInfo;  // the data file's time, date and size (32 bits of it)
extern uint64_t dataFileSize;    // the data file's size in full
extern bool wideIndex;           // the data file's index is of the wide kind
// The header a valid index of the data file carries, in the wide form: the
// kind's signature, the time, date and size (a narrow index's 16 bytes are
// its first 16). storedHeader: the one read, widened alike.
extern WideIndexHeader expectedHeader;
extern WideIndexHeader storedHeader;
extern int16_t indexHandle;

// Builds the directory index from the data file with progress in the list
// window and ESC to cancel: its records go to indexHandle as they are made,
// after the 16 zero bytes that loadDirectoryIndex put first; the table is
// left empty. Returns how many records it wrote. Every failure ends the
// program (fatalFileError).
uint32_t buildDirectoryIndex();
// The directory's display line made from its record in line
// (listTextCapacity bytes); returns line.
const char* formatDirectoryLine(const DirNode* directory, char* line);
// directoryHead to the table's first directory, the view over all of them.
void formatDirectoryTexts();
// The directory table as the rows of a list view, each line made by
// formatDirectoryLine as it is painted.
extern const ListChain directoryChain;
// Fills dataFileInfo and dataFileSize and opens dataStream at the data
// file's start. Every failure ends the program (fatalFileError).
void openDataFile();
// Opens the data file and reads the index file, or builds and writes it and
// then takes the table from it (mapped in place, else read); offers to
// rewrite an unusable one. Returns only on success.
void loadDirectoryIndex();
// Its two steps: the data file opened (openDataFile), expectedHeader made
// from it and the character set decided; then the index file read, or
// built and written.
void openCatalogue();
void readOrBuildIndex();
// After openCatalogue: whether the index file holds a header that
// readIndexFile takes and at least one record, so that readOrBuildIndex
// would read it (or fail on a read) rather than build another. Only its
// header is read; false for anything else, a file that cannot be opened
// included.
bool validIndexPresent();
// Reads the open index file into the table: statusCode 0,
// status::invalidIndexFile or indexMismatch; every other failure ends the
// program.
void readIndexFile();
// Writes expectedHeader (of the index's kind) over the zero bytes at the
// start of indexHandle, after the build's records: the header goes last, so
// a file cut short never validates. Ends the program on failure.
void writeIndexFile();
