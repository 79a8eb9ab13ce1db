// The catalogue line format: up to eight comma-separated fields (directory in
// two parts, file name, extra, size, type, date YYMMDD, description). A double
// quote flips quoting anywhere and is never copied; a comma inside quotes is
// an ordinary character; overlong fields are cut; missing fields are empty.
// This is the readable form of the rules (their bytes are named in
// files/linerules.h); the index build's fast reading (linescan.h) must agree
// with it.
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
