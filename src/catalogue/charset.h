// The character set the catalogue's text is shown and compared in: code
// page 437, or UTF-8 for a catalogue written in it and read in a UTF-8
// locale. The catalogue's bytes are never changed: the index, the log and
// the script output carry them as read.
#pragma once

#include <cstddef>

enum class Charset : unsigned char { Cp437, Utf8 };
// What --charset asks for; Auto decides from the locale and the catalogue.
enum class CharsetChoice : unsigned char { Auto, Cp437, Utf8 };

// How the catalogue is shown and compared. Written by
// decideCatalogueCharset at start-up (and by tests).
extern Charset catalogueCharset;
// The --charset option. Written by the option parsing (frame/scripts.h).
extern CharsetChoice charsetChoice;

// "auto", "utf-8" (or "utf8") and "cp437" (or "437"), in any case; false
// for anything else.
bool parseCharsetChoice(const char* text, CharsetChoice* choice);
// The rule: a choice other than Auto holds; Auto is UTF-8 when the locale
// is UTF-8 and the bytes looked at hold a byte of 128 or more, every one of
// them in a well-formed sequence; else code page 437.
Charset chooseCharset(CharsetChoice choice, bool localeUtf8, bool sawHigh, bool malformed);
// How many bytes the decision reads at most: the first sampleHead bytes of
// the data file, then sampleSpots pieces of sampleSpot bytes spread evenly
// over the rest.
constexpr size_t sampleHead = 1 << 20;
constexpr size_t sampleSpot = 64 << 10;
constexpr int sampleSpots = 15;
// Sets catalogueCharset for the data file at dataFilePath, reading at most
// the samples above (nothing for a choice other than Auto, or a locale that
// is not UTF-8). A file that cannot be read is code page 437: its error
// comes from the reads that follow.
void decideCatalogueCharset();
// A byte sequence looked for in the data file.
struct HeldQuestion {
    unsigned char bytes[4];
    size_t length;  // 1 to 4
};
// For each question, whether the data file at dataFilePath may hold its
// bytes: false only when one read of the whole file found them nowhere.
void dataFileMayHold(const HeldQuestion* questions, size_t count, bool* mayHold);
