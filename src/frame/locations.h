// The three file locations, fixed once at start-up from the command line,
// the environment and the defaults, and the logical-name expansion that the
// log file name uses too. All paths are upper case.
#pragma once

#include <cstddef>

// A DOS path: at most 79 characters and the terminating zero.
constexpr size_t pathCapacity = 80;
// The longest part of a path that splitPath keeps, in characters.
constexpr size_t driveLimit = 2;
constexpr size_t directoryLimit = 65;
constexpr size_t nameLimit = 8;
constexpr size_t extensionLimit = 4;

// Which file a start-up failure concerns.
enum FileErrorKind { DataRead = 0, IndexRead = 1, IndexWrite = 2, ConfigRead = 3 };

// Written by resolveFileLocations only.
extern char dataFilePath[pathCapacity];
extern char indexFilePath[pathCapacity];
extern char configFilePath[pathCapacity];
// Whether an argument or PELSRC named the data file; the index file.
extern bool dataLocationGiven;
extern bool indexLocationGiven;
// Whether moveIndexToCache moved the index file into the cache.
extern bool indexInCache;
// The data file's absolute host path (platform::hostPathCapacity bytes), as
// moveIndexToCache found it.
extern char cachedDataHost[];

// Fills the three paths: arguments 1-3, else PELSRC, PELNDX, PELCFG, then the
// defaults (FILCAT.IDX; the index follows the data file with .X, named from
// the data file's own name where the cut at 79 characters lost it; the
// configuration follows the index file as PELDRA.CON). Beside each path the
// platform keeps the host path it stands for: the location as given, with
// its case and full length, and the defaults in the same host directory. A
// location that names an existing directory stands for that directory.
void resolveFileLocations(int argc, const char* const* argv);
// False, with status::ambiguousName and the file concerned, when a name
// stands for two host files: two behind one DOS path, or a default index
// that would serve another file of the data file's directory as well (one
// whose name has the same cut, or the data file's name in another case).
// Without withConfig the configuration file's path is left out.
bool namesUnambiguous(int* code, FileErrorKind* kind, bool withConfig);
// False, with the status and the file concerned, when the paths cannot be
// used: namesUnambiguous fails, the index file is the data file, or the
// configuration file is either of them.
bool locationsUsable(int* code, FileErrorKind* kind);
// The place for the index of the data file at the absolute host path
// dataHost in the user's cache: $XDG_CACHE_HOME/peldra/, else
// $HOME/.cache/peldra/ (each only when absolute), under the data file's
// name (its first 200 bytes) and a hash of its whole path, "-%016x.x": one
// file per path, the same in every run. False when neither variable gives a
// folder or the path does not fit in capacity.
bool cacheIndexPath(const char* dataHost, char* out, size_t capacity);
// The default index in a folder that cannot be written goes to the cache:
// its folders are made and indexFilePath becomes the cache path, upper-cased
// and cut as the program shows it, standing for the host path. False, and
// nothing changed, for an index that was named, one already moved, a folder
// that can be written, or no cache.
bool moveIndexToCache();
// Whether the path stands for the data, index or configuration file.
bool isReadFile(const char* path);
// Upper-cased copy of source with up to 8 leading logical names (text before
// the first colon naming an environment variable) replaced by their values.
// At most capacity - 1 characters; dest may be source.
void expandLogicalName(char* dest, size_t capacity, const char* source);
// Copies at most capacity - 1 characters, a-z upper-cased; always ends with
// a zero (nothing is written for capacity 0). Works in place.
void copyUpper(char* dest, size_t capacity, const char* source);
// Splits into drive, directory, name and extension, each cut to its limit
// (the buffers hold the limit and a zero).
void splitPath(const char* path, char* drive, char* directory, char* name, char* extension);
// Joins the parts into path (pathCapacity bytes); a longer result is cut.
void mergePath(char* path, const char* drive, const char* directory, const char* name,
               const char* extension);
