#include "frame/exits.h"

#include <cstdio>
#include <cstring>

#include "files/fileservices.h"
#include "files/utf8.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "text/ascii.h"

std::atomic<bool> indexFileIncomplete{false};
bool screenless = false;
int scriptErrorStatus = exitFailure;
void (*closeLogAtExit)() = nullptr;
void (*freeNodesAtExit)() = nullptr;

namespace {

// The pending report: written into a buffer of its own, so that reporting
// needs no memory when memory has run out.
char report[3 * platform::hostPathCapacity + 1024];
// A line to go before it (noteOnStandardError), and room for both.
char notice[2 * platform::hostPathCapacity + 128];
char noticeAndReport[sizeof notice + sizeof report];

const char* const firstLines[] = {"Error reading data file %s", "Error reading index file %s",
                                  "Error writing index file %s",
                                  "Error reading configuration file %s"};

const char* pathOf(FileErrorKind kind) {
    switch (kind) {
        case DataRead:
            return dataFilePath;
        case ConfigRead:
            return configFilePath;
        default:
            return indexFilePath;
    }
}

void append(const char* text) {
    size_t at = std::strlen(report);
    std::snprintf(report + at, sizeof report - at, "%s", text);
}

// "peldra: " and the first line, the host path after the DOS form where they
// differ other than in case; then the message and any advice.
void composeReport(int code, FileErrorKind kind) {
    const char* path = pathOf(kind);
    report[0] = 0;
    append("peldra: ");
    const char* format = firstLines[kind];
    const char* hole = std::strstr(format, "%s");
    char head[64];
    std::snprintf(head, sizeof head, "%.*s", static_cast<int>(hole - format), format);
    append(head);
    appendVisible(report, sizeof report, path);
    static char host[platform::hostPathCapacity];
    platform::hostPath(path, host, sizeof host);
    if (host[0] && !asciiSameIgnoringCase(host, path)) {
        append(" (");
        appendVisible(report, sizeof report, host);
        append(")");
    }
    append("\npeldra: ");
    append(messageText(code));
    append("\n");
    if (kind == DataRead && !dataLocationGiven &&
        (code == status::fileNotFound || code == status::pathNotFound)) {
        append("peldra: no catalogue was named; see peldra --help\n");
    }
    if (code == status::ambiguousName) {
        append(kind == ConfigRead
                   ? "peldra: give the configuration file as the third argument or in PELCFG\n"
                   : "peldra: give the index file as the second argument or in PELNDX\n");
    }
    if (kind == IndexWrite) {
        append(
            "peldra: to keep the index elsewhere, name it as the second argument or in "
            "PELNDX\n");
    }
}

}  // namespace

void appendVisible(char* buffer, size_t capacity, const char* text) {
    size_t at = std::strlen(buffer);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        size_t bytes = 1;
        bool control = *p < 0x20 || *p == 0x7F;
        if (*p >= 0x80) {
            // A well-formed sequence (the terminating zero ends a cut one).
            size_t there = 1;
            while (there < 4 && p[there]) ++there;
            char32_t ignored;
            bytes = static_cast<size_t>(decodeUtf8(p, there, &ignored));
            // U+0080-U+009F: C2 80 to C2 9F.
            control = bytes == 0 ? *p < 0xA0 : bytes == 2 && p[0] == 0xC2 && p[1] < 0xA0;
            if (bytes == 0) bytes = 1;
        }
        char piece[4 * 4 + 1];
        size_t length = 0;
        for (size_t i = 0; i < bytes; ++i) {
            if (control)
                length += static_cast<size_t>(std::snprintf(piece + length, 5, "\\x%02x", p[i]));
            else
                piece[length++] = static_cast<char>(p[i]);
        }
        if (at + length + 1 > capacity) break;
        std::memcpy(buffer + at, piece, length);
        at += length;
        buffer[at] = 0;
        p += bytes;
    }
}

void tidyExitScreen() {
    clearWindow(legendWindow);
    fillCells(screenRows, 1, savedForeground, savedBackground, screenColumns, ' ');
    setCursor(screenRows, 1);
    showCursor(true);
}

void exitProgram(int code) {
    if (screenless) {
        std::fputs(report, stderr);
        std::fflush(stderr);
        platform::exitProcess(code == exitSuccess ? exitSuccess : scriptErrorStatus);
    }
    if (closeLogAtExit) closeLogAtExit();
    tidyExitScreen();
    if (report[0]) {
        std::snprintf(noticeAndReport, sizeof noticeAndReport, "%s%s", notice, report);
        platform::setExitReport(noticeAndReport);
    }
    platform::exitProcess(code);
}

void noteOnStandardError(const char* line) {
    if (screenless) {
        std::fputs(line, stderr);
        std::fflush(stderr);
        return;
    }
    std::snprintf(notice, sizeof notice, "%s", line);
    // Whatever way the program ends from here, the line is written.
    platform::setExitReport(notice);
}

void noteIndexInCache() {
    static char line[2 * platform::hostPathCapacity + 64];
    static char index[platform::hostPathCapacity];
    platform::hostPath(indexFilePath, index, sizeof index);
    // The paths with their control bytes made visible, the line end kept.
    line[0] = 0;
    appendVisible(line, sizeof line - 1, "peldra: the index of ");
    appendVisible(line, sizeof line - 1, cachedDataHost);
    appendVisible(line, sizeof line - 1, " is kept in ");
    appendVisible(line, sizeof line - 1, index);
    std::strcat(line, "\n");
    noteOnStandardError(line);
}

void showFileError(int code, FileErrorKind kind) {
    // Only a file this run created is deleted: an index that could not be
    // created (read-only, or a name that has come to stand for another
    // file) is left as it is.
    if (kind == IndexWrite && indexFileIncomplete) deleteFile(indexFilePath);
    if (code == status::canceled) return;
    if (!screenless) {
        windowPrintf(listWindow, 6, 10, firstLines[kind], pathOf(kind));
        windowPrintf(listWindow, 8, 10, "%s", messageText(code));
    }
    composeReport(code, kind);
}

void fatalFileError(int code, FileErrorKind kind) {
    showFileError(code, kind);
    // A failed build (a data file read, memory) leaves no index file behind.
    if (indexFileIncomplete && kind != IndexWrite) deleteFile(indexFilePath);
    // Out of memory, the nodes go first: the terminal library needs some to
    // draw the exit's screen.
    if (code == status::insufficientMemory && freeNodesAtExit) freeNodesAtExit();
    exitProgram(code == status::canceled ? exitSuccess : exitFailure);
}

void forgetFileError() {
    report[0] = 0;
    notice[0] = 0;
}

void refuseAtStart(int code, FileErrorKind kind) {
    composeReport(code, kind);
    if (screenless) {
        std::fputs(report, stderr);
        std::fflush(stderr);
        platform::exitProcess(scriptErrorStatus);
    }
    platform::setExitReport(report);
    platform::exitProcess(exitFailure);
}
