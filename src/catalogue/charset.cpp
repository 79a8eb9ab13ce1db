#include "catalogue/charset.h"

#include <cstdint>

#include "files/fileservices.h"
#include "files/utf8.h"
#include "frame/locations.h"
#include "platform/ascii.h"
#include "platform/unicode.h"

Charset catalogueCharset = Charset::Cp437;
CharsetChoice charsetChoice = CharsetChoice::Auto;

namespace {

bool sameText(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (asciiUpper(*a) != asciiUpper(*b)) return false;
        if (*a == 0) return true;
    }
}

// Checks up to count bytes from offset; false when the reads fail.
bool checkPiece(Utf8Check* check, int16_t handle, uint32_t offset, size_t count, bool fresh) {
    static unsigned char buffer[sampleSpot];
    if (seekFile(handle, offset) != 0) return false;
    bool first = true;
    while (count > 0 && !check->malformed) {
        uint16_t want = static_cast<uint16_t>(count < 0xFFF0 ? count : 0xFFF0);
        uint16_t got = 0;
        if (readFile(handle, buffer, want, &got) != 0) return false;
        if (got == 0) break;
        size_t skip = fresh && first ? skipContinuations(buffer, got) : 0;
        checkUtf8(check, buffer + skip, got - skip);
        first = false;
        count -= got;
    }
    // A sequence the sample's end cut is no fault of the file.
    check->carried = 0;
    return true;
}

}  // namespace

bool parseCharsetChoice(const char* text, CharsetChoice* choice) {
    if (sameText(text, "auto")) {
        *choice = CharsetChoice::Auto;
    } else if (sameText(text, "utf-8") || sameText(text, "utf8")) {
        *choice = CharsetChoice::Utf8;
    } else if (sameText(text, "cp437") || sameText(text, "437")) {
        *choice = CharsetChoice::Cp437;
    } else {
        return false;
    }
    return true;
}

Charset chooseCharset(CharsetChoice choice, bool localeUtf8, bool sawHigh, bool malformed) {
    if (choice == CharsetChoice::Utf8) return Charset::Utf8;
    if (choice == CharsetChoice::Cp437) return Charset::Cp437;
    return localeUtf8 && sawHigh && !malformed ? Charset::Utf8 : Charset::Cp437;
}

void decideCatalogueCharset() {
    catalogueCharset = chooseCharset(charsetChoice, false, false, false);
    if (charsetChoice != CharsetChoice::Auto || !platform::localeIsUtf8()) return;
    int16_t handle = -1;
    if (openFile(&handle, dataFilePath, 0) != 0) return;
    uint16_t time = 0, date = 0;
    uint32_t size = 0;
    Utf8Check check;
    bool read = fileStamp(handle, &time, &date, &size) == 0 &&
                checkPiece(&check, handle, 0, sampleHead, false);
    if (read && size > sampleHead) {
        uint64_t rest = size - sampleHead;
        for (int spot = 1; read && spot <= sampleSpots && !check.malformed; ++spot) {
            uint32_t at = static_cast<uint32_t>(sampleHead + rest * spot / (sampleSpots + 1));
            read = checkPiece(&check, handle, at, sampleSpot, true);
        }
    }
    closeFile(handle);
    if (read) catalogueCharset = chooseCharset(charsetChoice, true, check.sawHigh, check.malformed);
}
