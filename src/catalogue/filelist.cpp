#include "catalogue/filelist.h"

#include <cstdio>
#include <cstring>

#include "catalogue/charset.h"
#include "catalogue/index.h"
#include "catalogue/parser.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/linerules.h"
#include "files/textstream.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/platform.h"
#include "screen/celltext.h"

namespace {

bool asciiRecord(const CatalogueRecord& r) {
    return isAscii(r.fileName) && isAscii(r.size) && isAscii(r.type) && isAscii(r.date) &&
           isAscii(r.description);
}

// The line of a file whose fields are UTF-8 past ASCII: padded by cells.
void formatUtf8FileLine(FileNode* f) {
    const CatalogueRecord& r = f->record;
    char line[256];
    char* out = putCellField(line, r.fileName, sizeof r.fileName - 1, 12, false);
    *out++ = ' ';
    out = putCellField(out, r.size, sizeof r.size - 1, 7, true);
    out = putCellField(out, "  ", 2, 2, false);
    out = putCellField(out, r.type, sizeof r.type - 1, 1, false);
    out = putCellField(out, "  ", 2, 2, false);
    out = putCellField(out, r.date, sizeof r.date - 1, 6, false);
    out = putCellField(out, "  ", 2, 2, false);
    out = putCellField(out, r.description, sizeof r.description - 1, 46, false);
    *out = 0;
    setNodeLine(&f->link, f->textBuffer, sizeof f->textBuffer, line,
                static_cast<size_t>(out - line));
}

}  // namespace

void formatFileLine(FileNode* f) {
    const CatalogueRecord& r = f->record;
    if (catalogueCharset == Charset::Utf8 && !asciiRecord(r)) {
        formatUtf8FileLine(f);
        return;
    }
    std::snprintf(f->textBuffer, sizeof f->textBuffer, "%-*s %*s  %-*s  %-*s  %-*s", 12, r.fileName,
                  7, r.size, 1, r.type, 6, r.date, 46, r.description);
}

int16_t checkDataFile() {
    // Cut short under its mapping, whatever its size and time say now.
    if (textStreamCut(dataStream)) return status::dataFileChanged;
    uint16_t time = 0, date = 0;
    uint64_t size = 0;
    int16_t status = fileStamp(dataStream->handle, &time, &date, &size);
    if (status != 0) return status;
    if (time != expectedHeader.dataTime || date != expectedHeader.dataDate ||
        size != expectedHeader.dataSize)
        return status::dataFileChanged;
    return 0;
}

void readDirectoryLines(const DirNode* directory, bool (*take)(const CatalogueRecord&, void*),
                        void* context, bool (*mayTake)(const char* line, uint32_t length)) {
    statusCode = checkDataFile();
    if (statusCode != 0) return;
    statusCode = seekTextStream(dataStream, directoryOffset(directory));
    if (statusCode != 0) return;
    // The raw fields 1 and 2 and their comma of the last line parsed: a line
    // that begins with them has its directory.
    char raw[sizeof lineBuffer];
    uint32_t rawLength = 0;
    // A line the stream cannot give where it stands is copied here: either
    // may be read readSlack bytes past its end.
    static char copy[sizeof lineBuffer + readSlack];
    for (long i = 0; i < directory->record.count; ++i) {
        const char* line;
        unsigned length;
        statusCode = readTextLineView(dataStream, &line, &length, copy, sizeof lineBuffer);
        if (statusCode != 0) return;
        if (line == copy && copy[0] == endOfFileMark) break;
        if (mayTake) {
            if (rawLength != 0 && length >= rawLength && std::memcmp(line, raw, rawLength) == 0 &&
                !mayTake(line, length))
                continue;
            linerules::FieldEnds ends;
            linerules::findFieldEnds(line, length, 2, &ends);
            rawLength = ends.count >= 2 ? ends.at[1] + 1 : 0;
            std::memcpy(raw, line, rawLength);
        }
        std::memcpy(lineBuffer, line, length);
        lineBuffer[length] = 0;
        CatalogueRecord record;
        parseCatalogueLine(&record);
        // The directory's run ends at another directory's line, whatever the
        // index says: the lines shown are the ones the title names.
        if (std::strcmp(record.directory, directoryName(directory)) != 0) break;
        if (!take(record, context)) return;
    }
}

FileNode* loadFileList(const DirNode* directory) {
    FileNode* chain = nullptr;
    auto add = [](const CatalogueRecord& record, void* context) {
        FileNode** chain = static_cast<FileNode**>(context);
        statusCode = newFileNode(chain);
        if (statusCode != 0) return false;
        (*chain)->record = record;
        formatFileLine(*chain);
        return true;
    };
    readDirectoryLines(directory, add, &chain);
    if (statusCode != 0) {
        freeFileChain(&chain);
        return nullptr;
    }
    return asFile(firstNode(asNode(chain)));
}

namespace {

// An index record may say less than its lines: once they are read, the
// directory's newest date is at least each of theirs, so that a date
// selection keeps the directory whose files it keeps. Its display line is
// made from the record whenever it is painted.
void raiseNewestDate(DirNode* directory, const FileNode* chain) {
    if (!directory) return;
    directoryNewest(directory);  // ended before it is compared
    char* newest = directory->record.newest;
    for (const FileNode* f = chain; f; f = f->masterNext)
        if (std::strcmp(f->record.date, newest) > 0)
            std::memcpy(newest, f->record.date, sizeof f->record.date);
}

}  // namespace

void installFileList(long step, FileNode* chain) {
    moveListView(&directoryView, step);
    freeFileChain(&fileHead);
    fileHead = chain;
    raiseNewestDate(asDir(directoryView.current), chain);
    buildFileView();
}

void openDirectory(const DirNode* directory, long step) {
    if (!directory) {
        statusCode = status::noMoreDirectories;
        return;
    }
    FileNode* chain = loadFileList(directory);
    if (statusCode == 0) installFileList(step, chain);
}

void openPreviousDirectory() {
    const DirNode* current = asDir(directoryView.current);
    openDirectory(current ? prevDir(current) : nullptr, -1);
}

void openNextDirectory() {
    const DirNode* current = asDir(directoryView.current);
    openDirectory(current ? nextDir(current) : nullptr, +1);
}
