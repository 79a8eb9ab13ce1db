// How Find, Next and Go to directory compare a text with a catalogue field,
// blind to case in the catalogue's character set (catalogue/charset.h): in
// code page 437 only the letters A-Z meet a-z; in UTF-8 every character
// meets the others of its case, through its simple case folding
// (platform::foldCase), and bytes that are no well-formed UTF-8 compare as
// themselves. Also the bytes that every field holding a text holds in a
// row, for Find's prefilter.
#pragma once

#include <cstddef>

// Whether field holds text, which is lowered as copyLower lowers it.
bool fieldHolds(const char* field, const char* text);

// A UTF-8 text as the comparison sees it, a unit per character: its folded
// code point; and a unit per byte of a malformed sequence: malformedUnit
// plus the byte. Up to `most` units (the rest left out); returns how many.
constexpr char32_t malformedUnit = 0x110000;
size_t foldUtf8(const char* text, char32_t* units, size_t most);

// The bytes of text (lowered as copyLower lowers it) that every field
// holding it holds one after another, given to the prefilter, whose
// compares meet A-Z with a-z and every other byte only with itself. In code
// page 437: the text. In UTF-8: the longest run of the text's characters
// whose cases all have the same bytes (or are a letter A-Z and its lower
// case), lengthened at its ends by the bytes that every case of the
// character there ends or begins with; malformed bytes count as characters
// of one case. Empty when no byte is left: any field may then hold the
// text. run holds size bytes, the zero included.
void steadyBytes(const char* text, char* run, size_t size);
// For a text of ASCII bytes in a UTF-8 catalogue: the first two bytes of
// each case outside ASCII of its letters (ſ of s, the Kelvin sign of k, İ
// and ı of i), each pair once, into starts; how many. -1 for any other
// text or catalogue, or when there are more than `most`.
int otherCaseStarts(const char* text, char (*starts)[2], int most);
// Forgets which cases the data file was found to hold (asked once per
// character and data file): for a data file rewritten under the same name,
// time and size.
void forgetHeldCases();
