#include "catalogue/parser.h"

#include <cstring>

#include "files/linerules.h"

char lineBuffer[256];
const char* parseCursor = lineBuffer;

void parseField(char* destination, int capacity) {
    using namespace linerules;
    bool quoted = false;
    int remaining = capacity;
    char* out = destination;
    for (;;) {
        char c = *parseCursor;
        if (c == textEnd) break;
        ++parseCursor;
        if (c == quote) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == fieldSeparator) break;
        if (--remaining > 0) *out++ = c;
    }
    *out = 0;
}

void parseCatalogueLine(CatalogueRecord* record) {
    parseCursor = lineBuffer;
    parseField(record->directory, 25);
    size_t used = std::strlen(record->directory);
    parseField(record->directory + used, static_cast<int>(25 - used));
    parseField(record->fileName, 13);
    parseField(record->extra, 3);
    parseField(record->size, 8);
    parseField(record->type, 2);
    parseField(record->date, 7);
    parseField(record->description, 47);
}
