// Buffered text streams for the data file (read line by line, positioned at
// a directory's first line) and the log (written). Reading drops every
// carriage return and stops at byte 26; writing turns each line feed into a
// carriage return and line feed. Positions are byte offsets in the file.
// A disk file read with a large buffer is mapped where the platform can: its
// buffer is then the file's bytes in place, never copied: the whole file,
// or for a larger one a window of mappedWindow bytes that moves on.
#pragma once

#include <cstdint>

#include "files/fileservices.h"
#include "files/linerules.h"
#include "platform/platform.h"

struct TextStream {
    int16_t handle = -1;
    uint8_t mode = 0;        // 0 read, 1 write, 2 append
    char* buffer = nullptr;  // reading: bytes filePos .. filePos + end
    uint32_t capacity = 0;
    uint32_t start = 0;         // reading: next unread byte in buffer
    uint32_t end = 0;           // bytes held in buffer
    uint64_t filePos = 0;       // file offset of buffer[0] (reading)
    bool atEnd = false;         // reading: no more data (end, byte 26 or error)
    platform::MappedView view;  // mapped: buffer is view.data + filePos
    // Mapped: the file's pages before releasedTo were given back (a multiple
    // of mappedReleaseStep); a read from releaseAt on, or from before
    // releasedTo, gives back more. Never for a stream that reads.
    uint64_t releasedTo = 0;
    uint64_t releaseAt = UINT64_MAX;
};

// The buffer the program's streams ask for (the data file and the log).
constexpr uint32_t textBufferRequest = 8000;

// The most of a mapped file a stream's buffer shows at once (1 GiB); tests
// lower it to move the window over a small file.
extern uint32_t mappedWindow;

// A mapped stream read on gives back the memory of its file's pages behind
// the reads in steps of this many bytes (8 MiB; tests lower it), at most two
// steps behind: a pass over a large file holds only the pages about where
// it reads. A read that goes back before them gives back those after it,
// as a new pass begins. Pages given back read again as ever.
extern uint64_t mappedReleaseStep;

// The reads of a mapped stream have come to file offset at.
void releaseBehindReads(TextStream* stream, uint64_t at);
inline void noteReadFrom(TextStream* stream, uint64_t at) {
    if (at >= stream->releaseAt || at < stream->releasedTo) releaseBehindReads(stream, at);
}

// Mode numbers.
constexpr uint8_t textRead = 0;    // the file must exist
constexpr uint8_t textWrite = 1;   // created, or emptied if it exists
constexpr uint8_t textAppend = 2;  // created if it does not exist

// Bytes allocated after a stream's buffer: a line that readTextLineView gives
// may be read this far past its end (what those bytes hold means nothing).
constexpr uint32_t readSlack = 64;

// The byte readTextLine puts first in the buffer when no line could be read.
constexpr char endOfFileMark = linerules::endOfData;

// Opens name (empty or null: the console) with a mode number; *stream is
// set (null on failure) unless the mode is above textAppend, which gives status::textOpenFailed at
// once. bufferSize 0 or 512 keeps a small default buffer; larger sizes are taken for disk files.
// Writing and appending turn fileNotFound into invalidFileName and pathNotFound into
// invalidDirectoryName.
int16_t openTextStream(TextStream** stream, const char* name, unsigned mode, uint32_t bufferSize);

// The next line into buffer without its line end: at most capacity - 1 bytes
// and a zero. A longer line comes in pieces. At the end of the data buffer[0]
// is endOfFileMark. status::deviceNotReady after a device failure; another read failure gives
// its DOS error number with the end mark, so that no caller mistakes a
// failing disk for the end of the data; a mapped file cut short gives
// status::dataFileChanged with it.
int16_t readTextLine(TextStream* stream, char* buffer, unsigned capacity);

// The next line without copying when it needs no change: *line points into
// the stream's buffer, *length excludes the line end. Falls back to
// readTextLine into fallback (capacity bytes) for lines that need it. Same
// pieces, same statuses and the same end mark as readTextLine.
int16_t readTextLineView(TextStream* stream, const char** line, unsigned* length, char* fallback,
                         unsigned capacity);

// After a line of capacity - 1 characters from readTextLine or
// readTextLineView: whether it was a piece of a longer line, whose rest the
// next read gives. False when its line feed was read with it, and when the
// data ends after it (the end of the file, byte 26).
inline bool textLineContinues(const TextStream* stream) {
    if (stream->start > 0 && stream->buffer[stream->start - 1] == linerules::lineFeed) return false;
    // Carriage returns that no line feed follows begin the next piece, which
    // drops them: the line goes on only where something else comes after.
    auto at = stream->start;
    while (at < stream->end && stream->buffer[at] == linerules::carriageReturn) ++at;
    return at < stream->end && stream->buffer[at] != endOfFileMark;
}

// The next raw bytes as they stand in the file (carriage returns and byte
// 26 included): *data points into the stream's buffer, at most the bytes
// buffered or read by one refill. *length 0 at the end of the file.
int16_t readTextBlock(TextStream* stream, const char** data, uint32_t* length);

// Whether the stream is mapped and its file was cut short under it. From
// then on it hands out nothing more: its reads and seeks give
// status::dataFileChanged. False for a stream that reads.
bool textStreamCut(TextStream* stream);

// The bytes buffered and not yet read, without reading more; they may be
// read readSlack bytes past their end. skipBufferedText marks n of them read.
// None once a mapped stream's file was cut short.
inline void bufferedText(TextStream* stream, const char** data, uint32_t* length) {
    if (stream->view.data) {
        textStreamCut(stream);
        noteReadFrom(stream, stream->filePos + stream->start);
    }
    *data = stream->buffer + stream->start;
    *length = stream->end - stream->start;
}
inline void skipBufferedText(TextStream* stream, uint32_t n) {
    stream->start += n;
}

// As readTextBlock, with the last `unread` bytes of the block it gave last
// given again at the start, more read after them.
int16_t readTextBlockOn(TextStream* stream, uint32_t unread, const char** data, uint32_t* length);

// File offset of the next byte a read would return.
inline uint64_t textStreamPosition(const TextStream* stream) {
    return stream->filePos + stream->start;
}

// Positions at offset from the start of the file; beyond the end is no
// error (the next read reports the end). status::textSeekFailed when the seek is refused,
// status::dataFileChanged when a mapped stream's file was cut short.
int16_t seekTextStream(TextStream* stream, uint64_t offset);

// Appends formatted text (line feeds become CR LF). Text that cannot be put
// on disk yet stays buffered; nothing is dropped.
void textStreamPrintf(TextStream* stream, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes out buffered text and closes. When writing out fails the stream
// stays open with its text kept (and *stream unchanged); otherwise it is
// released and *stream set to null, even when closing the handle fails.
// status::textCloseFailed for a failure, or status::deviceNotReady after a
// device failure.
int16_t closeTextStream(TextStream** stream);
// Closes the handle and releases the stream without writing out what it
// holds; *stream becomes null. The platform's close error, or 0.
uint16_t discardTextStream(TextStream** stream);
