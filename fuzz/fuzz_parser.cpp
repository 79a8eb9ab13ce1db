// The catalogue line parser and the display line, and the build's fast
// parser agreeing with it on the directory and the date.
#include <cstdlib>
#include <cstring>

#include "catalogue/filelist.h"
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
    return 0;
}
