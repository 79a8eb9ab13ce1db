// The three file locations, fixed once at start-up from the command line,
// the environment and the defaults, and the logical-name expansion that the
// log file name uses too. All paths are upper case.
#pragma once

#include <cstddef>

// Written by resolveFileLocations only.
extern char dataFilePath[80];
extern char indexFilePath[80];
extern char configFilePath[80];

// Fills the three paths: arguments 1-3, else PELSRC, PELNDX, PELCFG, then the
// defaults (FILCAT.IDX; the index follows the data file with .X; the
// configuration follows the index file as PELDRA.CON).
void resolveFileLocations(int argc, const char* const* argv);
// Upper-cased copy of source with up to 8 leading logical names (text before
// the first colon naming an environment variable) replaced by their values.
// At most capacity - 1 characters; dest may be source.
void expandLogicalName(char* dest, size_t capacity, const char* source);
// Copies at most capacity - 1 characters, a-z upper-cased; always ends with
// a zero (nothing is written for capacity 0). Works in place.
void copyUpper(char* dest, size_t capacity, const char* source);
// Splits into drive (3 bytes), directory (66), name (9) and extension (5).
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension);
// Joins the parts into path (80 bytes); a longer result is cut to 79.
void mergePath(char* path, const char* drive, const char* directory, const char* name,
               const char* extension);
