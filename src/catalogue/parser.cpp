#include "catalogue/parser.h"

#include <cstring>

char lineBuffer[256];
const char* parseCursor = lineBuffer;

void parseField(char* destination, int capacity) {
    bool quoted = false;
    int remaining = capacity;
    char* out = destination;
    for (;;) {
        char c = *parseCursor;
        if (c == 0) break;
        ++parseCursor;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == ',') break;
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

namespace {

// Byte classes for the fast scan: 0 ordinary, 1 quote, 2 comma, 3 zero.
struct Classes {
    unsigned char of[256] = {};
    constexpr Classes() {
        of[static_cast<unsigned char>('"')] = 1;
        of[static_cast<unsigned char>(',')] = 2;
        of[0] = 3;
    }
};
constexpr Classes classes;

// One field from [at, end) into destination (capacity bytes) or, with a null
// destination, skipped. A zero byte ends the line: `at` stays on it, so every
// later field is empty too.
inline void scanField(const char*& at, const char* end, char* destination, int capacity) {
    bool quoted = false;
    int remaining = capacity;
    char* out = destination;
    while (at < end) {
        unsigned char c = static_cast<unsigned char>(*at);
        unsigned char k = classes.of[c];
        if (k == 3) break;
        ++at;
        if (k == 1) {
            quoted = !quoted;
            continue;
        }
        if (k == 2 && !quoted) break;
        if (out && --remaining > 0) *out++ = static_cast<char>(c);
    }
    if (out) *out = 0;
}

}  // namespace

void parseDirectoryAndDate(const char* line, unsigned length, char* directory, char* date) {
    const char* at = line;
    const char* end = line + length;
    scanField(at, end, directory, 25);
    size_t used = std::strlen(directory);
    scanField(at, end, directory + used, static_cast<int>(25 - used));
    for (int i = 0; i < 4; ++i) scanField(at, end, nullptr, 0);
    scanField(at, end, date, 7);
}
