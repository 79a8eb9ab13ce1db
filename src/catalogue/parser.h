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
// build needs, without the fields it does not.
void parseDirectoryAndDate(const char* line, unsigned length, char* directory, char* date);
