// UTF-8 as the catalogue's bytes hold it: decoding one character, and a
// check of well-formedness over a text that comes in pieces. Pure functions
// over bytes; what a character looks like is the platform's (unicode.h).
#pragma once

#include <cstddef>
#include <cstdint>

// The character at text (at most length bytes there): its code point in
// *codePoint and its length, 1 to 4. 0 when the bytes there are no
// well-formed sequence: a stray continuation byte, a lead byte without its
// continuations, an overlong form, a surrogate, past U+10FFFF.
int decodeUtf8(const unsigned char* text, size_t length, char32_t* codePoint);
// How many bytes a sequence that begins with lead takes (1 for ASCII, 2 to
// 4 for a lead byte); 0 for a byte no sequence begins with.
int utf8SequenceLength(unsigned char lead);
// The UTF-8 bytes of a code point (at most U+10FFFF) into out (room for 4);
// returns how many.
size_t encodeUtf8(char32_t codePoint, unsigned char* out);

// What a check of pieces has seen so far.
struct Utf8Check {
    bool sawHigh = false;  // a byte of 128 or more
    bool malformed = false;
    uint8_t carried = 0;  // bytes of a sequence the last piece cut
    unsigned char carry[3] = {};
};
// Checks the next piece of a text; a sequence may run from one piece into
// the next.
void checkUtf8(Utf8Check* check, const unsigned char* bytes, size_t length);
// Starts a check in the middle of a text: continuation bytes at the start
// of the piece belong to a character that began before it and are passed
// over; returns how many.
size_t skipContinuations(const unsigned char* bytes, size_t length);

// The length of text without a sequence that its end cuts short (a lead
// byte with fewer of its continuation bytes than it needs): the whole
// characters of a field cut at its byte capacity.
size_t wholeLength(const unsigned char* text, size_t length);
