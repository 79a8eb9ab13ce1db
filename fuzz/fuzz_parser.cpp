// The catalogue line parser and the display line, and the build's fast
// forms agreeing with it on the directory and the date: parseDirectoryAndDate
// and parseDateAfter (reading only the line, and reading past it as the
// build does), and the whole-line scan scanBuildLines over the input as a
// stream's buffer.
#include <cstdlib>
#include <cstring>

#include "catalogue/filelist.h"
#include "catalogue/linescan.h"
#include "catalogue/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t n = size < 255 ? size : 255;
    std::memcpy(lineBuffer, data, n);
    lineBuffer[n] = 0;
    FileNode node;
    std::memset(&node, 0x55, sizeof node);
    parseCatalogueLine(&node.record);
    formatFileLine(&node);
    if (std::strlen(node.textBuffer) != 79) std::abort();
    char directory[25], date[7];
    unsigned prefix = 0;
    const char* raw = reinterpret_cast<const char*>(data);
    parseDirectoryAndDate(raw, static_cast<unsigned>(n), directory, date, &prefix);
    if (std::strcmp(directory, node.record.directory) != 0 ||
        std::strcmp(date, node.record.date) != 0)
        std::abort();
    // The date alone, after the directory's raw fields, as the build takes it
    // for the following lines of a directory.
    if (prefix > 0) {
        char again[7];
        parseDateAfter(raw, static_cast<unsigned>(n), prefix, again);
        if (std::strcmp(again, date) != 0) std::abort();
    }
    // Reading past the line's end, as the build does in the stream's buffer:
    // the bytes after it (here the rest of the input, then blanks) change nothing.
    static char buffered[65536 + 64];
    size_t whole = size < 65536 ? size : 65536;
    std::memcpy(buffered, data, whole);
    std::memset(buffered + whole, '"', 64);
    char past[25], pastDate[7];
    unsigned pastPrefix = 0;
    parseDirectoryAndDate(buffered, static_cast<unsigned>(n), past, pastDate, &pastPrefix, true);
    if (std::strcmp(past, directory) != 0 || std::strcmp(pastDate, date) != 0) std::abort();
    if (pastPrefix > 0) {
        parseDateAfter(buffered, static_cast<unsigned>(n), pastPrefix, pastDate, true);
        if (std::strcmp(pastDate, date) != 0) std::abort();
    }
    // Every line the whole-line scan takes is a line as the reader gives it
    // (no line feed, carriage return, zero byte or byte 26 inside, at most 255
    // characters, its line end after it) with the parser's directory and date.
    BuildLine lines[64];
    uint32_t found = scanBuildLines(buffered, static_cast<uint32_t>(whole), lines, 64);
    uint32_t expectedStart = 0;
    for (uint32_t i = 0; i < found; ++i) {
        const BuildLine& l = lines[i];
        const char* line = buffered + l.start;
        if (l.start != expectedStart || l.length > 255) std::abort();
        for (uint32_t k = 0; k < l.length; ++k)
            if (line[k] == '\n' || line[k] == '\r' || line[k] == 0 || line[k] == 26) std::abort();
        bool crlf = l.next == l.length + 2 && line[l.length] == '\r' && line[l.length + 1] == '\n';
        bool lf = l.next == l.length + 1 && line[l.length] == '\n';
        if (!crlf && !lf) std::abort();
        std::memcpy(lineBuffer, line, l.length);
        lineBuffer[l.length] = 0;
        CatalogueRecord record;
        parseCatalogueLine(&record);
        char lineDirectory[25], lineDate[7];
        buildLineDirectory(line, l, lineDirectory);
        buildLineDate(line, l, lineDate);
        if (std::strcmp(lineDirectory, record.directory) != 0 ||
            std::strcmp(lineDate, record.date) != 0)
            std::abort();
        expectedStart = l.start + l.next;
    }
    return 0;
}
