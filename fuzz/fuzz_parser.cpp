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
    parseDirectoryAndDate(reinterpret_cast<const char*>(data), static_cast<unsigned>(n), directory, date);
    if (std::strcmp(directory, node.record.directory) != 0 || std::strcmp(date, node.record.date) != 0)
        std::abort();
    return 0;
}
