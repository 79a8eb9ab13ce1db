#include "files/textstream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "files/fileservices.h"
#include "frame/status.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t defaultBufferSize = 4096;
// Disk files read sequentially get at least this much, whatever was asked:
// few reads, and a buffer that stays in the core's cache between the
// kernel's copy into it and the scans over it (a larger one makes both
// slower).
constexpr uint32_t largeReadBuffer = 1u << 16;

}  // namespace

uint32_t mappedWindow = 1u << 30;
uint64_t mappedReleaseStep = 8u << 20;

void releaseBehindReads(TextStream* stream, uint64_t at) {
    uint64_t step = mappedReleaseStep;
    if (at < stream->releasedTo) {
        // Back before the pages given back: those held after them go too.
        platform::releaseViewPages(stream->view, stream->releasedTo, UINT64_MAX);
        stream->releasedTo = at / step * step;
    } else {
        // At least a step behind at stays: bytes just before the place read
        // are often read again with it.
        uint64_t to = at / step * step - step;
        platform::releaseViewPages(stream->view, stream->releasedTo, to);
        stream->releasedTo = to;
    }
    stream->releaseAt = stream->releasedTo + 2 * step;
}

namespace {

// The bytes of a mapped file a window from file offset at holds.
uint32_t windowLength(const TextStream* stream, uint64_t at) {
    uint64_t left = stream->view.size - at;
    return left < mappedWindow ? static_cast<uint32_t>(left) : mappedWindow;
}

// A mapped stream's window from file offset at (at most the file's size).
void placeWindow(TextStream* stream, uint64_t at) {
    stream->filePos = at;
    stream->buffer = const_cast<char*>(stream->view.data) + at;
    stream->capacity = stream->end = windowLength(stream, at);
    stream->start = 0;
    stream->atEnd = at + stream->end == stream->view.size;
}

// Moves unread bytes to the front and reads more. False when nothing new came.
bool refill(TextStream* stream) {
    if (stream->atEnd) return false;
    if (stream->view.data) {
        // A mapped file's window moves on, the unread bytes at its front.
        uint32_t left = stream->end - stream->start;
        placeWindow(stream, stream->filePos + stream->start);
        return stream->end > left;
    }
    if (stream->start > 0) {
        uint32_t left = stream->end - stream->start;
        std::memmove(stream->buffer, stream->buffer + stream->start, left);
        stream->filePos += stream->start;
        stream->end = left;
        stream->start = 0;
    }
    if (stream->end == stream->capacity) return false;
    uint32_t done = 0;
    uint16_t error = platform::readHandle(stream->handle, stream->buffer + stream->end,
                                          stream->capacity - stream->end, &done);
    statusAfterCall(error);
    if (error != 0 || done == 0) {
        stream->atEnd = true;
        return false;
    }
    stream->end += done;
    return true;
}

// The first line feed, carriage return or byte 26 in from[0, avail), or
// avail (zero bytes are text here); from may be read 63 bytes past avail
// (the stream's slack).
uint32_t stopInRun(const char* from, uint32_t avail) {
    uint32_t at = linerules::nextLineStop(from, 0, avail);
    while (at < avail && from[at] == linerules::textEnd)
        at = linerules::nextLineStop(from, at + 1, avail);
    return at;
}

// A line that ends in LF or CR LF within the buffer and holds no other
// carriage return, no zero byte (which ends readTextLine's line early) and
// no byte 26 is given as it stands.
bool textLineInBuffer(TextStream* stream, const char** line, unsigned* length, unsigned capacity) {
    using namespace linerules;
    const char* b = stream->buffer;
    // A line longer than the caller takes comes in pieces: no need to look
    // further than one piece, whatever the rest of the buffer holds.
    uint32_t limit =
        stream->end - stream->start > capacity ? stream->start + capacity : stream->end;
    uint32_t special = nextLineStop(b, stream->start, limit);
    uint32_t next = 0;
    if (special < stream->end && b[special] == lineFeed)
        next = special + 1;
    else if (special + 1 < stream->end && b[special] == carriageReturn &&
             b[special + 1] == lineFeed)
        next = special + 2;
    if (next == 0 || special - stream->start > capacity - 1) return false;
    *line = b + stream->start;
    *length = special - stream->start;
    stream->start = next;
    return true;
}

// After a piece that filled the caller's buffer: a line end that follows at
// once (carriage returns aside) belongs to that piece, not to an empty line.
// Carriage returns that no line feed follows are the first bytes of the next
// piece, which begins at the first of them; they are only looked at here.
void swallowLineEnd(TextStream* stream) {
    uint64_t nextPiece = textStreamPosition(stream);
    uint32_t returns = 0;  // carriage returns looked at from stream->start
    for (;;) {
        if (stream->start + returns == stream->end) {
            // A buffer of nothing but carriage returns: read on past them
            // and come back to the first of them below.
            if (stream->start == 0 && stream->end == stream->capacity) {
                stream->start = stream->end;
                returns = 0;
            }
            // More bytes after those looked at: refill keeps them, moved to
            // the buffer's front.
            if (!refill(stream)) break;
        }
        char c = stream->buffer[stream->start + returns];
        if (c == linerules::lineFeed) {
            stream->start += returns + 1;
            return;
        }
        if (c != linerules::carriageReturn) break;
        ++returns;
    }
    if (textStreamPosition(stream) != nextPiece && ioStatus == 0) seekTextStream(stream, nextPiece);
}

}  // namespace

namespace {

// The handle for name in a mode: the console for no name.
uint16_t openStreamHandle(const char* name, unsigned mode, int16_t* handle) {
    if (!name || !*name)
        return platform::openConsole(mode == 0 ? platform::accessRead : platform::accessWrite,
                                     handle);
    if (mode == 0) return platform::openHandle(name, platform::accessRead, handle);
    if (mode == 1) return platform::createHandle(name, 0, handle);
    return platform::appendHandle(name, handle);
}

// The buffer a stream on handle gets: the small default unless a larger one
// was asked for a disk file or a device other than the console, and that
// much memory is free; disk files read get the large read buffer.
uint32_t streamBufferSize(int16_t handle, unsigned mode, uint32_t bufferSize) {
    uint32_t size = defaultBufferSize;
    uint16_t info = 0;
    if (bufferSize == 0 || bufferSize == 512 || platform::deviceInfo(handle, &info) != 0)
        return size;
    bool disk = (info & 0x80) == 0;
    bool otherDevice = !disk && (info & 0x03) == 0;
    if ((disk || otherDevice) && platform::freeMemory() >= bufferSize) {
        size = std::max(size, bufferSize);
        if (disk && mode == 0) size = std::max(size, largeReadBuffer);
    }
    return size;
}

// A stream over the whole of the file mapped, or null (the handle left
// open) when it cannot be mapped.
TextStream* mappedStream(int16_t handle) {
    platform::MappedView view;
    if (platform::mapFile(handle, &view) != 0) return nullptr;
    TextStream* stream = new (std::nothrow) TextStream;
    if (!stream) {
        platform::unmapFile(&view);
        return nullptr;
    }
    stream->handle = handle;
    stream->mode = 0;
    // Never written through: a mapped stream's refill moves its window.
    stream->view = view;
    stream->releaseAt = 2 * mappedReleaseStep;
    placeWindow(stream, 0);
    return stream;
}

// A stream over an open handle, or null (the handle closed) when memory is short.
TextStream* newStream(int16_t handle, unsigned mode, uint32_t size) {
    TextStream* stream = new (std::nothrow) TextStream;
    char* buffer = stream ? static_cast<char*>(std::malloc(size + readSlack)) : nullptr;
    if (!buffer) {
        delete stream;
        platform::closeHandle(handle);
        return nullptr;
    }
    stream->handle = handle;
    stream->mode = static_cast<uint8_t>(mode);
    stream->buffer = buffer;
    stream->capacity = size;
    return stream;
}

}  // namespace

int16_t openTextStream(TextStream** streamOut, const char* name, unsigned mode,
                       uint32_t bufferSize) {
    if (mode > textAppend) return status::textOpenFailed;
    ioStatus = 0;
    int16_t handle = -1;
    int16_t status = statusAfterCall(openStreamHandle(name, mode, &handle));
    TextStream* stream = nullptr;
    if (status == 0) {
        uint32_t size = streamBufferSize(handle, mode, bufferSize);
        // A disk file read with a large buffer: mapped where it can be.
        if (mode == 0 && size >= largeReadBuffer) stream = mappedStream(handle);
        if (!stream) stream = newStream(handle, mode, size);
        if (!stream) status = status::insufficientMemory;
    }
    *streamOut = stream;
    if (!stream && status == 0) status = status::textOpenFailed;
    if (mode != 0) {
        if (status == status::fileNotFound) status = status::invalidFileName;
        if (status == status::pathNotFound) status = status::invalidDirectoryName;
    }
    return status;
}

bool textStreamCut(TextStream* stream) {
    if (!stream->view.data || !platform::viewCutShort(stream->view)) return false;
    stream->end = stream->start;
    return true;
}

int16_t readTextLine(TextStream* stream, char* buffer, unsigned capacity) {
    ioStatus = 0;
    noteReadFrom(stream, textStreamPosition(stream));
    if (textStreamCut(stream)) {
        if (capacity > 0) buffer[0] = endOfFileMark;
        ioStatus = status::dataFileChanged;
        return ioStatus;
    }
    unsigned stored = 0;
    bool sawLineFeed = false;
    unsigned limit = capacity > 0 ? capacity - 1 : 0;
    while (stored < limit) {
        if (stream->start == stream->end && !refill(stream)) break;
        // Copy a run that holds no carriage return, byte 26 or line feed.
        const char* from = stream->buffer + stream->start;
        uint32_t avail = std::min<uint32_t>(stream->end - stream->start, limit - stored);
        uint32_t run = stopInRun(from, avail);
        std::memcpy(buffer + stored, from, run);
        stored += run;
        stream->start += run;
        if (run == avail) continue;
        char c = from[run];
        if (c == endOfFileMark) {
            // The data ends here: nothing after it is ever read.
            stream->end = stream->start;
            stream->atEnd = true;
            break;
        }
        ++stream->start;
        if (c == linerules::carriageReturn) continue;
        buffer[stored++] = linerules::lineFeed;
        sawLineFeed = true;
        break;
    }
    if (stored == 0) {
        if (capacity > 0) buffer[0] = endOfFileMark;
        return ioStatus;
    }
    buffer[stored] = 0;
    if (char* lf = static_cast<char*>(std::memchr(buffer, linerules::lineFeed, stored))) *lf = 0;
    if (!sawLineFeed && stored == limit) swallowLineEnd(stream);
    return ioStatus;
}

int16_t readTextLineView(TextStream* stream, const char** line, unsigned* length, char* fallback,
                         unsigned capacity) {
    ioStatus = 0;
    noteReadFrom(stream, textStreamPosition(stream));
    if (stream->start < stream->end && textLineInBuffer(stream, line, length, capacity)) return 0;
    if (textStreamCut(stream))
        ioStatus = status::dataFileChanged;
    else if (stream->start == stream->end)
        refill(stream);
    if (ioStatus != 0) {
        // The refill failed: the status and the end mark that readTextLine
        // gives, which would start afresh and no longer see the failure.
        if (capacity > 0) fallback[0] = endOfFileMark;
        *line = fallback;
        *length = 0;
        return ioStatus;
    }
    if (stream->start < stream->end && textLineInBuffer(stream, line, length, capacity)) return 0;
    int16_t status = readTextLine(stream, fallback, capacity);
    *line = fallback;
    *length = fallback[0] == endOfFileMark ? 0 : static_cast<unsigned>(std::strlen(fallback));
    return status;
}

int16_t readTextBlock(TextStream* stream, const char** data, uint32_t* length) {
    ioStatus = 0;
    noteReadFrom(stream, textStreamPosition(stream));
    if (textStreamCut(stream))
        ioStatus = status::dataFileChanged;
    else if (stream->start == stream->end)
        refill(stream);
    *data = stream->buffer + stream->start;
    *length = stream->end - stream->start;
    stream->start = stream->end;
    return ioStatus;
}

int16_t readTextBlockOn(TextStream* stream, uint32_t unread, const char** data, uint32_t* length) {
    ioStatus = 0;
    stream->start -= unread < stream->start ? unread : stream->start;
    noteReadFrom(stream, textStreamPosition(stream));
    if (textStreamCut(stream))
        ioStatus = status::dataFileChanged;
    else
        refill(stream);
    *data = stream->buffer + stream->start;
    *length = stream->end - stream->start;
    stream->start = stream->end;
    return ioStatus;
}

int16_t seekTextStream(TextStream* stream, uint64_t offset) {
    ioStatus = 0;
    if (stream->mode != 0) {
        // Writing streams are append-only here; positioning is not supported.
        return status::textSeekFailed;
    }
    if (stream->view.data) {
        // Within the window only the place moves (the end comes back after
        // byte 26 cut it); elsewhere the window moves there.
        uint64_t at = offset < stream->view.size ? offset : stream->view.size;
        noteReadFrom(stream, at);
        uint32_t length = windowLength(stream, stream->filePos);
        if (at >= stream->filePos && at - stream->filePos <= length) {
            stream->start = static_cast<uint32_t>(at - stream->filePos);
            stream->capacity = stream->end = length;
            stream->atEnd = stream->filePos + length == stream->view.size;
        } else {
            placeWindow(stream, at);
        }
        if (!textStreamCut(stream)) return 0;
        ioStatus = status::dataFileChanged;
        return ioStatus;
    }
    // Within the bytes already buffered: no call at all.
    if (offset >= stream->filePos && offset < stream->filePos + stream->end && !stream->atEnd) {
        stream->start = static_cast<uint32_t>(offset - stream->filePos);
        return 0;
    }
    int16_t status = statusAfterCall(platform::seekHandle(stream->handle, offset));
    stream->start = stream->end = 0;
    stream->filePos = offset;
    stream->atEnd = false;
    return status;
}

namespace {

// Writes out as much of the buffer as the disk takes; false when any is left.
bool writeOut(TextStream* stream) {
    while (stream->end > 0) {
        uint32_t done = 0;
        uint16_t error = platform::writeHandle(stream->handle, stream->buffer, stream->end, &done);
        statusAfterCall(error);
        if (done > 0) {
            std::memmove(stream->buffer, stream->buffer + done, stream->end - done);
            stream->end -= done;
        }
        if (error != 0 || done == 0) return false;
    }
    return true;
}

// Room for n more bytes: write out first, grow when the disk takes nothing.
bool reserve(TextStream* stream, uint32_t n) {
    if (stream->end + n <= stream->capacity) return true;
    int16_t saved = ioStatus;
    writeOut(stream);
    ioStatus = saved;
    if (stream->end + n <= stream->capacity) return true;
    uint32_t size = std::max(stream->capacity * 2, stream->end + n);
    char* grown = static_cast<char*>(std::realloc(stream->buffer, size + readSlack));
    if (!grown) return false;
    stream->buffer = grown;
    stream->capacity = size;
    return true;
}

}  // namespace

void textStreamPrintf(TextStream* stream, const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    char* text = small;
    char* large = nullptr;
    if (static_cast<size_t>(n) >= sizeof small) {
        large = static_cast<char*>(std::malloc(static_cast<size_t>(n) + 1));
        if (!large) return;
        va_start(args, format);
        std::vsnprintf(large, static_cast<size_t>(n) + 1, format, args);
        va_end(args);
        text = large;
    }
    for (int i = 0; i < n; ++i) {
        if (!reserve(stream, 2)) break;
        if (text[i] == linerules::lineFeed)
            stream->buffer[stream->end++] = linerules::carriageReturn;
        stream->buffer[stream->end++] = text[i];
    }
    std::free(large);
}

int16_t closeTextStream(TextStream** streamRef) {
    ioStatus = 0;
    TextStream* stream = *streamRef;
    if (!stream) return 0;
    if (stream->mode != 0 && !writeOut(stream)) {
        if (ioStatus == 0) ioStatus = status::textCloseFailed;
        return ioStatus;
    }
    uint16_t error = discardTextStream(streamRef);
    if (error != 0 && ioStatus == 0) ioStatus = status::textCloseFailed;
    return ioStatus;
}

uint16_t discardTextStream(TextStream** streamRef) {
    TextStream* stream = *streamRef;
    if (!stream) return 0;
    uint16_t error = platform::closeHandle(stream->handle);
    if (stream->view.data)
        platform::unmapFile(&stream->view);
    else
        std::free(stream->buffer);
    delete stream;
    *streamRef = nullptr;
    return error;
}
