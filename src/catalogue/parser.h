// The catalogue line format: up to eight comma-separated fields (directory in
// two parts, file name, extra, size, type, date YYMMDD, description). A double
// quote flips quoting anywhere and is never copied; a comma inside quotes is
// an ordinary character; overlong fields are cut; missing fields are empty.
#pragma once

#include "catalogue/nodes.h"

// The line last read from the data file (at most 255 characters).
extern char lineBuffer[256];
// The parser's read position inside lineBuffer.
extern const char* parseCursor;

// Copies the next field from parseCursor into destination (at most
// capacity - 1 characters and a zero) and moves parseCursor past its comma.
void parseField(char* destination, int capacity);
// Parses lineBuffer into record, overwriting every field.
void parseCatalogueLine(CatalogueRecord* record);
// The same rules over line[0..length) (a zero byte also ends it), keeping
// only the joined directory (25 bytes) and the date (7 bytes): what the index
// build needs, without the fields it does not. *prefix (may be null) is the
// length of the raw text of the directory's two fields with the comma after
// them, when that was found (else 0): a line that begins with the same bytes
// has the same directory. readPast: the 64 bytes after the line's end may be
// read (a line from readTextLineView, or one in lineBuffer, from which at
// most 160 bytes are read).
void parseDirectoryAndDate(const char* line, unsigned length, char* directory, char* date,
                           unsigned* prefix = nullptr, bool readPast = false);
// The date of a line whose first `prefix` bytes are known to be the two
// directory fields and their comma, as parseDirectoryAndDate gives it.
void parseDateAfter(const char* line, unsigned length, unsigned prefix, char* date,
                    bool readPast = false);
