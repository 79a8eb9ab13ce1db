// The catalogue line parser and the display line, and the index build's
// fast reading agreeing with it on the directory and the date: findLineFields
// on a line the reader gave, and scanBuildLines over the input as a stream's
// buffer, both reading past the bytes they take as the build does.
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
    // The build's reading of the same bytes as a line the reader gave, in
    // the stream's buffer: the bytes after it (the rest of the input, then
    // quotes) may be read and change nothing.
    static char buffered[65536 + 64];
    size_t whole = size < 65536 ? size : 65536;
    std::memcpy(buffered, data, whole);
    std::memset(buffered + whole, '"', 64);
    BuildLine given;
    findLineFields(buffered, static_cast<unsigned>(n), &given);
    char directory[buildNameRoom], date[7];
    buildLineDirectory(buffered, given, directory);
    buildLineDate(buffered, given, date);
    if (std::strcmp(directory, node.record.directory) != 0 ||
        std::strcmp(date, node.record.date) != 0)
        std::abort();
    // Every line the whole-line scan takes is a line as the reader gives it
    // (no line feed, carriage return, zero byte or byte 26 inside, at most 255
    // characters, its line end or the next piece after it) with the parser's
    // directory and date.
    BuildLine lines[64];
    RawPrefix prefix = {};
    uint32_t found = scanBuildLines(buffered, static_cast<uint32_t>(whole), lines, 64, &prefix);
    // The scan's way for many short directories finds the same.
    BuildLine again[64];
    RawPrefix shortPrefix = {};
    shortPrefix.shortRuns = true;
    if (scanBuildLines(buffered, static_cast<uint32_t>(whole), again, 64, &shortPrefix) != found ||
        shortPrefix.length != prefix.length ||
        std::memcmp(shortPrefix.bytes, prefix.bytes, prefix.length) != 0)
        std::abort();
    for (uint32_t i = 0; i < found; ++i) {
        const BuildLine &a = lines[i], &b = again[i];
        if (a.start != b.start || a.length != b.length || a.next != b.next ||
            a.firstEnd != b.firstEnd || a.secondEnd != b.secondEnd || a.prefix != b.prefix ||
            a.dateFrom != b.dateFrom || a.dateTo != b.dateTo || a.sameRaw != b.sameRaw)
            std::abort();
    }
    uint32_t expectedStart = 0;
    char prefixDirectory[buildNameRoom] = "";  // the directory of the line that gave the raw prefix
    for (uint32_t i = 0; i < found; ++i) {
        const BuildLine& l = lines[i];
        const char* line = buffered + l.start;
        if (l.start != expectedStart || l.length > 255) std::abort();
        for (uint32_t k = 0; k < l.length; ++k)
            if (line[k] == '\n' || line[k] == '\r' || line[k] == 0 || line[k] == 26) std::abort();
        bool crlf = l.next == l.length + 2 && line[l.length] == '\r' && line[l.length + 1] == '\n';
        bool lf = l.next == l.length + 1 && line[l.length] == '\n';
        // Or the first 255 characters of a longer line: the carriage returns
        // after them and a line feed after those go with them; without the
        // line feed the next piece begins right after them, as readTextLine
        // reads them. The scan takes no piece whose carriage returns run to
        // the end of the bytes.
        uint32_t k = l.length;
        while (l.start + k < whole && line[k] == '\r') ++k;
        bool piece = l.length == 255 && l.start + k < whole &&
                     (line[k] == '\n' ? l.next == k + 1 : l.next == l.length);
        if (!crlf && !lf && !piece) std::abort();
        std::memcpy(lineBuffer, line, l.length);
        lineBuffer[l.length] = 0;
        CatalogueRecord record;
        parseCatalogueLine(&record);
        char lineDirectory[buildNameRoom], lineDate[7];
        if (l.sameRaw) {
            std::memcpy(lineDirectory, prefixDirectory, sizeof lineDirectory);
        } else {
            buildLineDirectory(line, l, lineDirectory);
            std::memcpy(prefixDirectory, lineDirectory, sizeof prefixDirectory);
        }
        buildLineDate(line, l, lineDate);
        if (std::strcmp(lineDirectory, record.directory) != 0 ||
            std::strcmp(lineDate, record.date) != 0)
            std::abort();
        expectedStart = l.start + l.next;
    }
    return 0;
}
