// The bytes that matter in a catalogue line, and the scans over them.
//
// A line ends at a line feed; a carriage return is dropped wherever it
// stands; byte 26 ends the data; a zero byte ends a line's text as the
// parser reads it. A line holds fields separated by commas; a double quote
// begins or ends a quoted part anywhere in a field, inside which a comma is
// an ordinary character; the quotes themselves are dropped.
//
// The scans come in forms (plain C++, SSE2, AVX2, AVX-512) that give the
// same answers; the one in use is chosen once, at the first scan: the
// fastest this CPU runs, or the one PELDRA_SCAN names (plain, sse2, avx2,
// avx512 or auto).
#pragma once

#include <cstdint>

namespace linerules {

constexpr char lineFeed = '\n';        // ends a line
constexpr char carriageReturn = '\r';  // dropped by the line reader
constexpr char endOfData = 26;         // nothing after it is read
constexpr char textEnd = 0;            // ends a line's text for the parser
constexpr char fieldSeparator = ',';
constexpr char quote = '"';

// Every byte a line reader stops at is at most this one.
constexpr unsigned char highestStop = 26;

// The most characters the line reader gives as one line: a longer line
// comes in pieces of this many, each a line of its own.
constexpr uint32_t pieceLength = 255;

// The fields of a line: eight, the eighth ending at the line's end or at
// the comma after it.
constexpr unsigned lineFields = 8;

// A byte the line reader must look at: a line feed, a carriage return, a
// zero byte or byte 26.
inline bool stopsLineReader(char c) {
    return c == lineFeed || c == carriageReturn || c == textEnd || c == endOfData;
}

// A byte the parser or the line reader drops, so that a text found in a
// field may have it inside in the file.
inline bool droppedFromText(char c) {
    return c == quote || c == carriageReturn;
}

// A byte that no field's text can hold: the parser drops quotes, the line
// reader carriage returns, and a line feed ends the line.
inline bool heldByNoField(char c) {
    return c == quote || c == carriageReturn || c == lineFeed;
}

// ---------------------------------------------------------------------------
// The forms of the scans

enum class Form : uint8_t { plain, sse2, avx2, avx512 };

// "plain", "sse2", "avx2", "avx512".
const char* formName(Form form);
// Whether the form is compiled in and this CPU runs it.
bool formAvailable(Form form);
// The form in use.
Form scanForm();
// Uses form from now on (the tests go through every one); false, and no
// change, when it is not available.
bool useScanForm(Form form);

// ---------------------------------------------------------------------------
// The scans every form has

// The first byte in data[from, end) that the line reader stops at
// (stopsLineReader), or end. data may be read 63 bytes past end.
uint32_t nextLineStop(const char* data, uint32_t from, uint32_t end);

// Where a line's fields end: the commas outside quotes, at most `most`, in
// line[0, length), which a zero byte cuts short. line may be read 64 bytes
// past length.
struct FieldEnds {
    uint32_t length;  // the line's length, up to a zero byte
    unsigned count;   // commas found
    uint32_t at[lineFields];
    bool quoted;  // a quote before the last comma found, or anywhere when fewer than most
};
void findFieldEnds(const char* line, uint32_t length, unsigned most, FieldEnds* ends);

// Up to four bytes of a search text at their distances from its start: a
// place where they all stand, in either case for a letter, is a candidate
// for the text.
struct TextSamples {
    int count;  // 1 to 4; the entries after them are read too
    uint32_t offsets[4];
    char bytes[4];  // lower case
    char folds[4];  // 0x20 for a letter, else 0
};

// A 64-byte block's bytes that a search over it looks at, one bit a byte.
struct TextBlock {
    uint64_t candidates;  // the text's samples all stand as if it began here
    uint64_t lineFeeds;
    uint64_t dropped;  // droppedFromText
    uint64_t commas;
};
// block may be read 64 bytes past the last sample's offset.
TextBlock scanTextBlock(const TextSamples& samples, const char* block);

// ---------------------------------------------------------------------------
// The readable forms of the same rules, byte by byte: what every form must
// give.

uint32_t nextLineStopPlain(const char* data, uint32_t from, uint32_t end);
void findFieldEndsPlain(const char* line, uint32_t length, unsigned most, FieldEnds* ends);
TextBlock scanTextBlockPlain(const TextSamples& samples, const char* block);

}  // namespace linerules
