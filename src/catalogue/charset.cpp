/*
 * Picks the character set for the data file and tells which short byte sequences may occur in it.
 * The decision first sets the answer that needs no reading, then, for Auto in a UTF-8 locale,
 * feeds samples of the file through one Utf8Check and lets chooseCharset judge the result. The
 * sequence search instead reads the file in large pieces until each question is answered yes or
 * the data ends. Both open dataFilePath themselves, so it must be set before either is called.
 * Their static buffers rule out concurrent calls.
 */
#include "catalogue/charset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "files/fileservices.h"
#include "files/utf8.h"
#include "frame/locations.h"
#include "platform/unicode.h"
#include "text/ascii.h"

Charset catalogueCharset = Charset::Cp437;
CharsetChoice charsetChoice = CharsetChoice::Auto;

namespace {

// Checks up to count bytes from offset; false when the reads fail.
bool checkPiece(Utf8Check* check, int16_t handle, uint64_t offset, size_t count, bool fresh) {
    static unsigned char buffer[sampleSpot];
    if (seekFile(handle, offset) != 0) return false;
    bool first = true;
    while (count > 0 && !check->malformed) {
        // One read takes at most 65520 bytes, which fits both the 16-bit count and the buffer. The
        // 1 MiB head thus needs at least 17 reads: 16 full ones and 256 bytes.
        uint16_t want = static_cast<uint16_t>(count < 0xFFF0 ? count : 0xFFF0);
        uint16_t got = 0;
        if (readFile(handle, buffer, want, &got) != 0) return false;
        if (got == 0) break;
        // A sample taken from mid-file may start inside a sequence, so its leading continuation
        // bytes are passed over. Later reads of the same sample follow on directly and must not
        // skip any.
        size_t skip = fresh && first ? skipContinuations(buffer, got) : 0;
        checkUtf8(check, buffer + skip, got - skip);
        first = false;
        count -= got;
    }
    // A sequence the sample's end cut is no fault of the file.
    check->carried = 0;
    // True says only that the reads worked: malformed text and an early end of file also come
    // here.
    return true;
}

// Whether [from, end) holds the bytes; found by their first byte.
bool holdsAt(const unsigned char* from, const unsigned char* end, const unsigned char* bytes,
             size_t length) {
    while (static_cast<size_t>(end - from) >= length) {
        // Only starts that leave room for the whole sequence are searched: with 10 bytes left and
        // a length of 3, the first 8. The length must be at least 1.
        const void* hit = std::memchr(from, bytes[0], static_cast<size_t>(end - from) - length + 1);
        if (!hit) return false;
        from = static_cast<const unsigned char*>(hit);
        if (std::memcmp(from, bytes, length) == 0) return true;
        ++from;
    }
    return false;
}

}  // namespace

bool parseCharsetChoice(const char* text, CharsetChoice* choice) {
    if (asciiSameIgnoringCase(text, "auto")) {
        *choice = CharsetChoice::Auto;
    } else if (asciiSameIgnoringCase(text, "utf-8") || asciiSameIgnoringCase(text, "utf8")) {
        *choice = CharsetChoice::Utf8;
    } else if (asciiSameIgnoringCase(text, "cp437") || asciiSameIgnoringCase(text, "437")) {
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
    // This result stands for each early return below and for a failed read.
    catalogueCharset = chooseCharset(charsetChoice, false, false, false);
    if (charsetChoice != CharsetChoice::Auto || !platform::localeIsUtf8()) return;
    int16_t handle = -1;
    if (openFile(&handle, dataFilePath, platform::accessRead) != 0) return;
    uint16_t time = 0, date = 0;
    uint64_t size = 0;
    Utf8Check check;
    bool read = fileStamp(handle, &time, &date, &size) == 0 &&
                checkPiece(&check, handle, 0, sampleHead, false);
    if (read && size > sampleHead) {
        uint64_t rest = size - sampleHead;
        for (int spot = 1; read && spot <= sampleSpots && !check.malformed; ++spot) {
            // For a file of 17 MiB the rest is 16 MiB, so the samples start at 2, 3 and so on up
            // to 16 MiB.
            uint64_t at = sampleHead + rest * spot / (sampleSpots + 1);
            read = checkPiece(&check, handle, at, sampleSpot, true);
        }
    }
    closeFile(handle);
    if (read) catalogueCharset = chooseCharset(charsetChoice, true, check.sawHigh, check.malformed);
}

void dataFileMayHold(const HeldQuestion* questions, size_t count, bool* mayHold) {
    static unsigned char buffer[(256 << 10) + 4];
    size_t open = 0;  // questions not answered yes yet
    for (size_t q = 0; q < count; ++q) {
        // Lengths outside 1 to 4 are answered yes at once, so holdsAt never sees an empty sequence
        // or one longer than the bytes array.
        mayHold[q] = questions[q].length == 0 || questions[q].length > 4;
        if (!mayHold[q]) ++open;
    }
    int16_t handle = -1;
    if (open == 0) return;
    bool failed = openFile(&handle, dataFilePath, platform::accessRead) != 0;
    // The last bytes of a piece go again before the next, so that a sequence
    // across two pieces is seen.
    size_t kept = 0;
    while (!failed && open > 0) {
        uint16_t got = 0;
        size_t read = 0;
        // Another read starts only if a full one still fits in 256 KiB; the 4 extra bytes of the
        // buffer leave room for the up to 3 kept ones.
        while (read + 0xFFF0 <= (256u << 10)) {
            if (readFile(handle, buffer + kept + read, 0xFFF0, &got) != 0) failed = true;
            if (failed || got == 0) break;
            read += got;
        }
        if (failed || read == 0) break;
        size_t total = kept + read;
        const unsigned char* end = buffer + total;
        for (size_t q = 0; q < count; ++q) {
            if (mayHold[q] || !holdsAt(buffer, end, questions[q].bytes, questions[q].length))
                continue;
            mayHold[q] = true;
            --open;
        }
        // Three bytes are one less than the longest sequence: if a piece ends after the first byte
        // of a four-byte sequence, that byte is searched again together with the other three.
        kept = std::min<size_t>(3, total);
        std::memmove(buffer, end - kept, kept);
    }
    if (handle >= 0) closeFile(handle);
    // What could not be read may be anywhere.
    if (failed)
        for (size_t q = 0; q < count; ++q) mayHold[q] = true;
}
