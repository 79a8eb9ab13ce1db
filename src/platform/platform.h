// The platform layer: the only code that talks to the operating system,
// the terminal and signals. Everything above it sees DOS-style services:
// DOS paths and error numbers, a directory-search record, a video BIOS over
// an array of character/attribute cells, and a keyboard BIOS that hands out
// 16-bit keystrokes. Two backends exist, chosen at link time: the terminal
// (ncursesw) and a headless one for tests (see headless.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/dos_errors.h"
#include "platform/find_record.h"
#include "platform/keys.h"

namespace platform {

// Beside the DOS error numbers (platform/dos_errors.h), two of ours: a file
// larger than a 32-bit size can describe (in a find record; or an offset
// past what the host's file offsets hold), and a file opened for writing that
// is one the program already has open (the same device and inode, whatever
// path led to it: a link, /proc/self/fd/N, a bind mount).
constexpr uint16_t errFileTooLarge = 0x00FE;
constexpr uint16_t errFileOpenAlready = 0x00FD;

// ---------------------------------------------------------------------------
// File services. Paths are DOS-style (either separator, optional "X:" drive);
// every component is resolved without regard to case against what exists.
// Each call returns 0 or a DOS error number. A device-level failure (EIO,
// EROFS, ENXIO, ...) first calls the installed critical-error handler and
// then reports dos::generalFailure; callers look at their own ioStatus first.

using CriticalErrorHandler = void (*)();
// Installs the handler called on device-level failures (null: none).
void setCriticalErrorHandler(CriticalErrorHandler handler);

// The longest host path the layer keeps.
constexpr size_t hostPathCapacity = 4096;

// Host paths as named: from now on the DOS path (a location the user gave,
// upper-cased and cut as the program shows it) stands for the host text
// (the same location with its case and its full length), which every call
// below then resolves instead. False, and nothing kept, when the DOS path
// already stands for other host text: one cut name for two host files.
bool keepHostPath(const char* dosPath, const char* hostText);
// Every DOS path stands for itself again.
void forgetHostPaths();

// The host path for a DOS path (its kept host text, if any; drive +
// separator: root; drive alone: the current directory; each existing
// component matched case-insensitively, exact spelling first, then the
// first match in byte order). Empty when it cannot be made.
void hostPath(const char* dosPath, char* out, size_t capacity);
// What a path names.
enum class PathKind { missing, directory, other };
PathKind kindOf(const char* path);
// Calls visit with each name the directory holds ("." and ".." left out)
// until it answers true; whether one did.
bool anyName(const char* directory, bool (*visit)(const char* name, const void* context),
             const void* context);
// Whether two paths stand for one file: the same device and inode when both
// exist (hard and symbolic links included), else the same absolute path.
bool sameFile(const char* a, const char* b);

// Whether the folder that holds the path exists but no file can be made in
// it: the effective user may not write there, or its file system is mounted
// read-only (true for the superuser too). No critical error is raised. In
// test builds an armed faults::Kind::ReadOnlyFolder answers true.
bool folderReadOnly(const char* path);
// The absolute host path for a DOS path: hostPath with the links and dots of
// its folder resolved where it exists, the last component as it is. Empty
// when it cannot be made.
void absoluteHostPath(const char* dosPath, char* out, size_t capacity);
// Makes the folder and every missing folder above it, each with mode 0700
// (the user's alone). 0 when the folder is there; dos::accessDenied, with no
// critical error, when one cannot be made.
uint16_t makeFolders(const char* path);

// Find first/next matching entry; attributeMask as DOS (hidden, system and
// directory entries are found only when their bits are in the mask). The
// entries "." and ".." are reported like any other match. dos::fileNotFound,
// dos::pathNotFound or dos::noMoreFiles when nothing matches (noMoreFiles
// also for a single name that an existing directory does not hold). A file
// larger than 4 GiB - 1 named without wildcards cannot be described:
// errFileTooLarge (wildcard searches skip it).
uint16_t findFirst(const char* pattern, uint8_t attributeMask, FindRecord* record);
uint16_t findNext(FindRecord* record);

// Only regular files are opened: a directory, a FIFO, a device or a socket
// is refused at once with dos::accessDenied, never waited on. Every open
// that may write (access 1 or 2, create, append) compares the descriptor it
// opened with those of the files already open through these calls and
// answers errFileOpenAlready, the file untouched, when one is the same file;
// a create truncates only after that comparison, through the descriptor.
// accessMode: 0 read, 1 write, 2 read and write.
uint16_t openHandle(const char* path, uint8_t accessMode, int16_t* handle);
// Creates or truncates for reading and writing.
uint16_t createHandle(const char* path, uint16_t attributes, int16_t* handle);
// Opens for writing at the end, creating the file if it is missing.
uint16_t appendHandle(const char* path, int16_t* handle);
// The console device (the controlling terminal) for reading (0) or writing.
uint16_t openConsole(uint8_t accessMode, int16_t* handle);
uint16_t closeHandle(int16_t handle);
// Reads up to count bytes; *done receives the count read (0 at the end).
uint16_t readHandle(int16_t handle, void* buffer, uint32_t count, uint32_t* done);
// Writes count bytes; a full disk is a short *done with status 0, as on DOS.
uint16_t writeHandle(int16_t handle, const void* buffer, uint32_t count, uint32_t* done);
// Positions at offset bytes from the start of the file.
uint16_t seekHandle(int16_t handle, uint64_t offset);
// DOS device information word (function 4400h): bit 7 set for a device,
// bits 0 and 1 for console input and output.
uint16_t deviceInfo(int16_t handle, uint16_t* info);
// The open file's modification time and date (DOS packed, as a find record
// gives them) and its size in full (past 4 GiB too).
uint16_t handleStamp(int16_t handle, uint16_t* time, uint16_t* date, uint64_t* size);
// The open file's first size bytes mapped into memory, private to the
// process: what is written there stays in memory, the file is not changed.
// Null when the file cannot be mapped (the caller reads it instead).
void* mapHandle(int16_t handle, uint32_t size);
// Ends a mapping that mapHandle made.
void unmapBlock(void* block, uint32_t size);
uint16_t deleteFile(const char* path);

// A read-only view of an open file's bytes as they lie on disk, for reading
// them in bulk without copying. The size bytes at data are followed by at
// least 64 readable bytes (zeros): readers may look that far past the end.
struct MappedView {
    const char* data = nullptr;
    uint64_t size = 0;
    int slot = -1;  // the layer's own record of the view
};
// Maps the whole file open on handle: 0 and *view set, or an error number
// and *view empty, when the file cannot be mapped: a file of size 0, one
// larger than the address space holds, a file system that refuses,
// PELDRA_NO_MMAP=1 in the environment (the read path for tests), no room.
// Callers then read.
uint16_t mapFile(int16_t handle, MappedView* view);
// Releases the view (*view becomes empty); nothing for an empty one.
void unmapFile(MappedView* view);
// Gives back the memory of the view's whole pages within file offsets
// [from, to) (to past the size: to the view's end). They read as before: a
// later read there maps them again from the file (the page cache).
void releaseViewPages(const MappedView& view, uint64_t from, uint64_t to);
// Whether bytes of the view were found gone since it was made: the file was
// cut short under it. A read of a page past the file's new end does not end
// the process: that page and every one after it read as zeros from then on,
// and this answers true. In test builds an armed faults::Kind::CutMapped
// first cuts the file to `amount` bytes at its Nth call, as another program
// would.
bool viewCutShort(const MappedView& view);
// Free heap as the run-time would report it.
uint32_t freeMemory();
// The heap: zero-filled blocks; null when exhausted.
void* allocate(size_t size);
void release(void* block);
// The block (or null: a new one) resized to size bytes, its contents kept up
// to the smaller size, the rest not filled; null and block unchanged when
// exhausted.
void* reallocate(void* block, size_t size);

// ---------------------------------------------------------------------------
// Video BIOS (INT 10h) over video memory. Registers as the BIOS sees them.
struct VideoRegs {
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
// Answers: 1A00h (display combination), 12h/BL=10h (EGA information), 0Fh
// (video state), 1130h (character generator: DL = rows - 1), 01h/03h
// (cursor shape, bit 13 hides), 02h (cursor position), 06h/07h (scroll),
// 08h (read character and attribute at the cursor), 09h (write character
// and attribute CX times from the cursor, cursor unchanged).
void videoBios(VideoRegs& regs);
// Cell (r, c), 1-based, of page 0 is videoMemory(segment)[(r-1)*columns+(c-1)]:
// low byte character, high byte attribute. Every segment maps to the same
// cells. The array has the rows and columns that detection reports.
uint16_t* videoMemory(uint16_t segment);
// How many cells videoMemory holds (rows * columns); no write goes beyond.
size_t videoMemoryCells();

// Characters beyond code page 437 (the catalogue's text in UTF-8): a cell
// may show a character, with up to cellMarks combining marks, in place of
// its byte. What a cell is to the character it shows:
enum class CellPart : uint8_t {
    None,       // its byte, as every cell shows by default
    Narrow,     // a character one cell wide
    Wide,       // the left half of a character two cells wide
    RightHalf,  // the right half of the Wide character in the cell before
};
constexpr int cellMarks = 2;
// The cell at (0-based, as videoMemory counts) shows chars (count 1 to
// 1 + cellMarks: a character and its marks; none for a RightHalf) for as
// long as it holds value: whatever writes another value into it later, by
// the video memory path or the BIOS path, shows as its byte again. The
// call writes nothing into video memory itself; part None forgets the
// cell's character. A Wide cell shows its character only while the cell
// after it, in the same row, is its RightHalf; characters the terminal
// must not be sent (controls, bidirectional controls, separators,
// characters that are not printable) show as a placeholder.
void setCellText(size_t at, uint16_t value, CellPart part, const char32_t* chars, int count);

// ---------------------------------------------------------------------------
// Keyboard BIOS (INT 16h). Before waiting, the screen is brought up to date.
// Result as AX: scan code in the high byte, character in the low byte.
uint16_t readKeystroke();
// 1 when a keystroke is waiting (it stays waiting). May bring the screen up
// to date, at most a few times a second.
int keystrokeWaiting();

// Besides the keys, the keystrokes of our own in keys.h: keys::Resize (the
// terminal changed size; video memory already has the new size),
// keys::MouseClick (mouseRow() and mouseColumn() tell where, 1-based) and
// keys::WheelUp / keys::WheelDown (one step of the mouse wheel).
int mouseRow();
int mouseColumn();

// Typed non-ASCII characters arrive as their code in the catalogue's
// character set: as the code page 437 byte (none when it has none) at
// first, or, after setTypedUtf8(true), as the bytes of their UTF-8 form,
// one keystroke each (none for a character that shows as a placeholder).
void setTypedUtf8(bool utf8);

// The smallest terminal the screens fit on.
constexpr int minimumColumns = 80;
constexpr int minimumRows = 24;

// ---------------------------------------------------------------------------
// Process: signals, exit and the terminal.
// Ctrl-Break and Ctrl-C: ignores SIGINT and SIGQUIT, remembering their
// dispositions; they are restored by the exit list.
void installBreakHandling();
// Called (from the key wait, never from a signal handler) after SIGTERM or
// SIGHUP, or when the terminal is gone. Must end the process.
void setTerminateHandler(void (*handler)());
// Text to print on standard error once the terminal has been restored at exit.
void setExitReport(const char* text);
// Text that could not be written where it belonged (a log at a terminating
// signal): written on standard error after the heading line (carriage
// returns dropped) once the terminal has been restored; when standard error
// cannot take it all (the terminal is gone), the text alone is appended as
// it stands to the file at rescuePath (a DOS path; none when null or empty).
void setExitRescue(const char* heading, const char* text, size_t length, const char* rescuePath);
// The script modes' signals, from the table the display's start sets:
// SIGPIPE and SIGXFSZ ignored, so that the write reports the error; SIGTERM,
// SIGHUP, SIGINT and SIGQUIT (unless ignored when the program started) end
// the process as they would have, first deleting the file at partialPath
// (a DOS path) while *incomplete holds. Nothing else of the terminal's.
void installScriptSignals(const char* partialPath, const std::atomic<bool>* incomplete);
// Ends the process with the code; the exit list restores the terminal.
[[noreturn]] void exitProcess(int code);
// Reads the environment (null when unset).
const char* environment(const char* name);
// Microseconds of a clock that only goes forward (not the time of day): for
// doing a thing at most so often. Read in user space, no system call.
int64_t monotonicMicros();

}  // namespace platform
