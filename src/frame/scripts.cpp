#include "frame/scripts.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/charset.h"
#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/selection.h"
#include "files/utf8.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/program.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "ui/find.h"
#include "ui/findfilter.h"

namespace {

enum class Mode { None, List, Find };

// --find ends as grep does: 0 a match, 1 none, 2 any error.
constexpr int findErrorStatus = 2;

Mode mode = Mode::None;
std::string findText;
// Whether the locale, which --find's text comes in, is UTF-8.
bool localeUtf8 = false;
bool selectGiven = false;
std::string selectText;
// A usage error seen while the options were taken.
bool usageError = false;

int usage(const char* format, const char* detail) {
    std::fputs("peldra: ", stderr);
    std::fprintf(stderr, format, detail);
    std::fputs("\nTry 'peldra --help' for more information.\n", stderr);
    usageError = true;
    return -1;
}

// The option's value: after "=" in the same argument, else the next one.
const char* valueOf(const char* name, int argc, const char* const* argv, int* at) {
    const char* argument = argv[*at];
    size_t length = std::strlen(name);
    if (argument[length] == '=') return argument + length + 1;
    if (*at + 1 >= argc) return nullptr;
    return argv[++*at];
}

bool isOption(const char* argument, const char* name) {
    size_t length = std::strlen(name);
    return std::strncmp(argument, name, length) == 0 &&
           (argument[length] == 0 || argument[length] == '=');
}

// Set when standard output is a terminal: catalogue bytes that would
// control it are written as cat -v writes them (^[ for ESC, ^? for DEL,
// M-^[ for byte 155), so that no catalogue drives the terminal.
bool visibleControls = false;

void putText(std::FILE* out, const char* text) {
    if (!visibleControls) {
        std::fputs(text, out);
        return;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char c = *p;
        if (c >= 0x80 && c < 0xA0) {
            std::fputs("M-", out);
            c = static_cast<unsigned char>(c - 0x80);
        }
        if (c < 32 || c == 127) {
            std::fputc('^', out);
            std::fputc(c == 127 ? '?' : c + 64, out);
        } else {
            std::fputc(c, out);
        }
    }
}

// A failure after the start-up: reported as the start-up reports a data
// file error.
int failed(int16_t code) {
    char path[4 * sizeof dataFilePath] = "";
    appendVisible(path, sizeof path, dataFilePath);
    std::fprintf(stderr, "peldra: Error reading data file %s\npeldra: %s\n", path,
                 messageText(code));
    return scriptErrorStatus;
}

// One line per directory of the directory view: name, newest, count.
void listDirectories(std::FILE* out, DirNode* first) {
    for (DirNode* d = first; d; d = nextDir(d)) {
        putText(out, d->record.name);
        std::fputc('\t', out);
        putText(out, d->record.newest);
        std::fprintf(out, "\t%d\n", d->record.count);
    }
}

// Every file that Find and Next would stop at, in their order, as the log
// records it. 0 when one matched, 1 when none did, else the error status.
int findFiles(std::FILE* out, DirNode* first) {
    bool matched = false;
    statusCode = checkDataFile();
    if (statusCode != 0) return failed(statusCode);
    startDirectoryScan();
    for (DirNode* d = first; d; d = nextDir(d)) {
        FileNode* chain = nullptr;
        FileNode* start = loadCandidates(d, &chain);
        if (statusCode != 0) return failed(statusCode);
        for (FileNode* f = start; f; f = nextFile(f)) {
            if (!fileMatches(f)) continue;
            putText(out, d->record.name);
            std::fputc('\n', out);
            putText(out, f->link.text);
            std::fputs("\n\n", out);
            matched = true;
        }
        freeFileChain(&chain);
    }
    int16_t ending = searchEndedWithoutMatch();
    if (ending != status::searchNotFound) return failed(ending);
    return matched ? 0 : 1;
}

// The characters of a text: bytes, or in a UTF-8 locale its code points; -1
// when it is no well-formed UTF-8 there.
long charactersOf(const char* text, bool utf8) {
    if (!utf8) return static_cast<long>(std::strlen(text));
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long count = 0;
    for (size_t left = std::strlen(text); left > 0; ++count) {
        char32_t c = 0;
        int length = decodeUtf8(p, left, &c);
        if (length == 0) return -1;
        p += length;
        left -= static_cast<size_t>(length);
    }
    return count;
}

// --find's text, in the locale's character set, in the one the catalogue is
// read in: from a UTF-8 locale and for a code page 437 catalogue, each
// character as the byte that shows it (false when one has none: then no line
// can hold the text); else the bytes as given.
bool textForCatalogue(const std::string& given, std::string* text) {
    if (!localeUtf8 || catalogueCharset == Charset::Utf8) {
        *text = given;
        return true;
    }
    text->clear();
    const auto* p = reinterpret_cast<const unsigned char*>(given.c_str());
    for (size_t left = given.size(); left > 0;) {
        char32_t c = 0;
        int length = decodeUtf8(p, left, &c);
        int byte = length == 0 ? -1 : c < 0x80 ? static_cast<int>(c) : platform::cp437ByteOf(c);
        if (byte <= 0) return false;
        text->push_back(static_cast<char>(byte));
        p += length;
        left -= static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

int takeScriptOption(int argc, const char* const* argv, int* at) {
    const char* argument = argv[*at];
    if (std::strcmp(argument, "--list") == 0) {
        if (mode == Mode::Find) return usage("%s: --list and --find exclude each other", "--list");
        mode = Mode::List;
        return 1;
    }
    if (isOption(argument, "--find")) {
        if (mode == Mode::List) return usage("%s: --list and --find exclude each other", "--find");
        const char* text = valueOf("--find", argc, argv, at);
        if (!text) return usage("%s needs a search text", "--find");
        if (text[0] == 0) return usage("%s: the search text is empty", "--find");
        localeUtf8 = platform::localeIsUtf8();
        long characters = charactersOf(text, localeUtf8);
        if (characters < 0) return usage("%s: the search text is not UTF-8", "--find");
        if (characters >= static_cast<long>(sizeof searchString))
            return usage("%s: the search text is longer than 46 characters", "--find");
        mode = Mode::Find;
        findText = text;
        return 1;
    }
    if (isOption(argument, "--select")) {
        const char* date = valueOf("--select", argc, argv, at);
        if (!date) return usage("%s needs a date (YYMMDD, or its start)", "--select");
        if (std::strlen(date) >= sizeof selectionDate)
            return usage("%s: the date is longer than 6 characters", "--select");
        selectGiven = true;
        selectText = date;
        return 1;
    }
    if (isOption(argument, "--charset")) {
        // For the full screen as for the scripts.
        const char* name = valueOf("--charset", argc, argv, at);
        if (!name) return usage("%s needs auto, utf-8 or cp437", "--charset");
        if (!parseCharsetChoice(name, &charsetChoice))
            return usage("%s takes auto, utf-8 or cp437", "--charset");
        return 1;
    }
    return 0;
}

bool scriptRequested() {
    return mode != Mode::None || selectGiven || usageError;
}

void resetScriptOptions() {
    mode = Mode::None;
    findText.clear();
    localeUtf8 = false;
    selectGiven = false;
    selectText.clear();
    usageError = false;
    charsetChoice = CharsetChoice::Auto;
}

int runScript(int argc, const char* const* argv, std::FILE* out) {
    if (usageError) return exitUsage;
    if (mode == Mode::None) {
        usage("%s needs --list or --find", "--select");
        return exitUsage;
    }
    if (out == stdout) {
        std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
        uint16_t info = 0;
        visibleControls = platform::deviceInfo(1, &info) == 0 && (info & 0x80) && (info & 0x02);
    }
    screenless = true;
    scriptErrorStatus = mode == Mode::Find ? findErrorStatus : exitFailure;
    installCriticalErrorHandler();
    resolveFileLocations(argc, argv);
    loadDirectoryIndex();
    std::memcpy(selectionDate, selectText.c_str(), selectText.size() + 1);
    long count = 0;
    DirNode* first = selectDirectories(&count);
    statusCode = 0;
    int result = 0;
    if (mode == Mode::List) {
        listDirectories(out, first);
    } else {
        std::string text;
        if (!textForCatalogue(findText, &text)) {
            result = 1;
        } else if (text.size() >= sizeof searchString) {
            usage("%s: the search text is longer than 46 bytes of UTF-8", "--find");
            return exitUsage;
        } else {
            copyLower(searchString, text.c_str());
            result = findFiles(out, first);
        }
    }
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fputs("peldra: Error writing standard output\n", stderr);
        return scriptErrorStatus;
    }
    return result;
}
