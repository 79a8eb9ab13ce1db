/*
 * Fills a record from lineBuffer with one parseField call for each piece, in line order; the calls
 * share parseCursor, so each starts where the last one stopped.
 */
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
        // The cursor stays on the end, so later calls stop here too and give empty fields.
        if (c == textEnd) break;
        ++parseCursor;
        if (c == quote) {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == fieldSeparator) break;
        // Capacity 4 stores three characters; the rest are still read, so the next field starts in
        // the right place.
        if (--remaining > 0) *out++ = c;
    }
    *out = 0;
}

void parseCatalogueLine(CatalogueRecord* record) {
    // Each field takes at most what its place in the record holds.
    constexpr int directoryCapacity = sizeof record->directory;
    parseCursor = lineBuffer;
    parseField(record->directory, directoryCapacity);
    size_t used = std::strlen(record->directory);
    // Writes over the first part's zero, which joins the two parts.
    parseField(record->directory + used, static_cast<int>(directoryCapacity - used));
    parseField(record->fileName, sizeof record->fileName);
    parseField(record->extra, sizeof record->extra);
    parseField(record->size, sizeof record->size);
    parseField(record->type, sizeof record->type);
    parseField(record->date, sizeof record->date);
    parseField(record->description, sizeof record->description);
}
