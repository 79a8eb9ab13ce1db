#include "frame/scripts.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "catalogue/charset.h"
#include "catalogue/check.h"
#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/utf8.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/program.h"
#include "frame/state.h"
#include "frame/status.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "text/ascii.h"
#include "ui/find.h"
#include "ui/findfilter.h"

namespace {

// In the order the exclusion messages name them.
enum class Mode { None, List, Find, Files, Check };

// --find, --files and --check end as grep does: 0 a match, 1 none, 2 any error.
constexpr int findErrorStatus = 2;

Mode mode = Mode::None;
std::string findText;
std::string filesName;
// --tsv: one tab-separated line per entry.
bool tsv = false;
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

void putByte(std::FILE* out, unsigned char c) {
    if (!visibleControls) {
        std::fputc(c, out);
        return;
    }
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

void putText(std::FILE* out, const char* text) {
    if (!visibleControls) {
        std::fputs(text, out);
        return;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        putByte(out, *p);
}

// A field of a tab-separated line: a TAB in it is written as \t, an LF as
// \n and a CR as \r, so that it stays one field of one line.
void putField(std::FILE* out, const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '\t')
            std::fputs("\\t", out);
        else if (*p == '\n')
            std::fputs("\\n", out);
        else if (*p == '\r')
            std::fputs("\\r", out);
        else
            putByte(out, *p);
    }
}

// One file of a directory: as the log records it (the directory, the file
// line, an empty line), or with --tsv its fields as parsed on one line
// (directory, name, size, type, date, description; the extra field is left
// out).
void putFile(std::FILE* out, const DirNode* directory, const FileNode* file) {
    if (!tsv) {
        putText(out, directoryName(directory));
        std::fputc('\n', out);
        putText(out, file->link.text);
        std::fputs("\n\n", out);
        return;
    }
    const CatalogueRecord& r = file->record;
    for (const char* field : {r.directory, r.fileName, r.size, r.type, r.date}) {
        putField(out, field);
        std::fputc('\t', out);
    }
    putField(out, r.description);
    std::fputc('\n', out);
}

// The error of the first write to the output that failed (0: none yet), as
// the write left it: a reader that went away (EPIPE) ends the mode quietly.
int outputError = 0;

// Whether a write to the output has failed; the mode then stops, so that a
// closed pipe ends it at once.
bool outputFailed(std::FILE* out) {
    if (!std::ferror(out)) return false;
    if (outputError == 0) outputError = errno != 0 ? errno : -1;
    return true;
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
    for (DirNode* d = first; d && !outputFailed(out); d = nextDir(d)) {
        putField(out, directoryName(d));
        std::fputc('\t', out);
        putField(out, directoryNewest(d));
        std::fprintf(out, "\t%d\n", d->record.count);
    }
}

// What --find carries through a directory's lines.
struct FindWriting {
    std::FILE* out;
    const DirNode* directory;
    bool matched;
};

// A line of a directory that may match: written when it passes the date
// selection and holds the text, as Find and Next would stop at it. False
// once the output has failed (no more lines are read) or a node could not
// be had (statusCode its status).
bool writeIfMatching(const CatalogueRecord& record, void* context) {
    auto* w = static_cast<FindWriting*>(context);
    if (!passesSelection(record.date) || !recordMatches(record)) return true;
    FileNode* file = nullptr;
    statusCode = newFileNode(&file);
    if (statusCode != 0) return false;
    file->record = record;
    formatFileLine(file);
    putFile(w->out, w->directory, file);
    freeFileChain(&file);
    w->matched = true;
    return !outputFailed(w->out);
}

// Every file that Find and Next would stop at, in their order, as the log
// records it. 0 when one matched, 1 when none did, else the error status.
// started: the search was started for searchString (searchBeforeIndex).
// A directory that may match is read line by line, each line written as
// it is found: only the matches are made into nodes, and a line whose bytes
// cannot hold the text is not parsed.
int findFiles(std::FILE* out, DirNode* first, bool started) {
    FindWriting w{out, nullptr, false};
    statusCode = checkDataFile();
    if (statusCode != 0) return failed(statusCode);
    if (!started) startDirectoryScan(searchString);
    for (DirNode* d = first; d && !outputFailed(out); d = nextDir(d)) {
        if (!directoryMayMatch(d)) continue;
        w.directory = d;
        readDirectoryLines(d, writeIfMatching, &w, lineMayMatch);
        if (statusCode != 0) return failed(statusCode);
    }
    if (outputError != 0) return scriptErrorStatus;
    int16_t ending = searchEndedWithoutMatch();
    if (ending != status::searchNotFound) return failed(ending);
    return w.matched ? 0 : 1;
}

// result, or the error status when the output could not be written.
int outputWritten(std::FILE* out, int result) {
    if (std::fflush(out) != 0 && outputError == 0) outputError = errno != 0 ? errno : -1;
    if (std::ferror(out) && outputError == 0) outputError = -1;
    if (outputError != 0) {
        // A closed pipe is the reader's doing: no message, as when a signal
        // would have ended the mode, but the status of an incomplete output.
        if (outputError != EPIPE) std::fputs("peldra: Error writing standard output\n", stderr);
        return scriptErrorStatus;
    }
    return result;
}

// --check: the report of the catalogue alone, the index left alone. 0 when
// it found nothing, 1 when it did, else the error status.
int runCheck(std::FILE* out) {
    openDataFile();
    CheckTotals totals;
    int16_t status = checkCatalogue(dataStream, out, putText, &totals);
    if (status != 0) fatalFileError(status, DataRead);
    return totals.problems == 0 ? 0 : 1;
}

// The files of every run of the directory named, in order, under the date
// selection. 0 when one was written, 1 when no directory has the name or
// none of its files passes (said on standard error), else the error status.
int directoryFiles(std::FILE* out, const char* name) {
    bool found = false;
    bool written = false;
    for (DirNode* d = directoryHead; d && !outputFailed(out); d = masterNextDir(d)) {
        if (!asciiSameIgnoringCase(directoryName(d), name)) continue;
        found = true;
        FileNode* chain = loadFileList(d);
        if (statusCode != 0) return failed(statusCode);
        long count = 0;
        for (FileNode* f = selectFiles(chain, &count); f; f = nextFile(f)) {
            putFile(out, d, f);
            written = true;
        }
        freeFileChain(&chain);
    }
    statusCode = 0;
    if (outputError != 0) return scriptErrorStatus;
    if (written) return 0;
    char shown[256] = "";
    appendVisible(shown, sizeof shown, name);
    std::fprintf(stderr, "peldra: %s: %s\n", shown,
                 messageText(found ? status::noFilesSelected : status::directoryNotFound));
    return 1;
}

const char* modeOption(Mode m) {
    return m == Mode::List ? "--list" : m == Mode::Find ? "--find" : "--files";
}

// Whether another mode was given before this one: then the usage error,
// naming the two in a fixed order.
bool excludes(Mode given, const char* option) {
    if (mode == Mode::None || mode == given) return false;
    Mode first = mode < given ? mode : given;
    Mode second = mode < given ? given : mode;
    std::string text = std::string(option) + ": " + modeOption(first) + " and " +
                       modeOption(second) + " exclude each other";
    usage("%s", text.c_str());
    return true;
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

// --find before the index's records are read: with a valid index present
// and the text fit for the catalogue, the search starts with its pass over
// the whole data file (*started). When that finds no place for the text,
// no directory is read, nor the index's records: true, with *result the
// mode's status. Else false, and the index is read (or built) as ever.
bool searchBeforeIndex(bool* started, int* result) {
    *started = false;
    std::string text;
    if (!textForCatalogue(findText, &text) || text.size() >= sizeof searchString ||
        !validIndexPresent() || checkDataFile() != 0)
        return false;
    copyLower(searchString, text.c_str());
    *started = true;
    if (!scanFindsNothing(searchString)) return false;
    int16_t ending = searchEndedWithoutMatch();
    *result = ending == status::searchNotFound ? 1 : failed(ending);
    return true;
}

}  // namespace

int takeScriptOption(int argc, const char* const* argv, int* at) {
    const char* argument = argv[*at];
    bool check = std::strcmp(argument, "--check") == 0;
    bool otherMode = std::strcmp(argument, "--list") == 0 || isOption(argument, "--find") ||
                     isOption(argument, "--files");
    if ((check && mode != Mode::None) || (otherMode && mode == Mode::Check))
        return usage("%s goes without --list, --find and --files", "--check");
    if (check) {
        mode = Mode::Check;
        return 1;
    }
    if (std::strcmp(argument, "--list") == 0) {
        if (excludes(Mode::List, "--list")) return -1;
        mode = Mode::List;
        return 1;
    }
    if (std::strcmp(argument, "--tsv") == 0) {
        tsv = true;
        return 1;
    }
    if (isOption(argument, "--files")) {
        if (excludes(Mode::Files, "--files")) return -1;
        const char* name = valueOf("--files", argc, argv, at);
        if (!name) return usage("%s needs a directory name", "--files");
        if (name[0] == 0) return usage("%s: the directory name is empty", "--files");
        mode = Mode::Files;
        filesName = name;
        return 1;
    }
    if (isOption(argument, "--find")) {
        if (excludes(Mode::Find, "--find")) return -1;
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
        char form[sizeof selectionDate];
        if (!commandLineDate(date, form)) {
            char shown[256] = "";
            appendVisible(shown, sizeof shown, date);
            return usage("--select: '%s' is no date (YYMMDD or its start, YYYY-MM-DD, YYYY-MM)",
                         shown);
        }
        selectGiven = true;
        selectText = form;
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
    return mode != Mode::None || selectGiven || tsv || usageError;
}

void resetScriptOptions() {
    mode = Mode::None;
    findText.clear();
    filesName.clear();
    tsv = false;
    localeUtf8 = false;
    selectGiven = false;
    selectText.clear();
    usageError = false;
    charsetChoice = CharsetChoice::Auto;
}

int runScript(int argc, const char* const* argv, std::FILE* out) {
    if (usageError) return exitUsage;
    if (mode == Mode::None || (mode == Mode::Check && (selectGiven || tsv))) {
        usage("%s needs --list, --find or --files", selectGiven ? "--select" : "--tsv");
        return exitUsage;
    }
    if (out == stdout) {
        std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
        uint16_t info = 0;
        visibleControls = platform::deviceInfo(1, &info) == 0 && (info & 0x80) && (info & 0x02);
    }
    screenless = true;
    scriptErrorStatus = mode == Mode::List ? exitFailure : findErrorStatus;
    outputError = 0;
    installCriticalErrorHandler();
    registerExitRelease();
    resolveFileLocations(argc, argv);
    if (mode == Mode::Check) return outputWritten(out, runCheck(out));
    // As at start-up; the configuration file is not read here.
    int code = 0;
    FileErrorKind kind = DataRead;
    if (!namesUnambiguous(&code, &kind, false)) refuseAtStart(code, kind);
    platform::installScriptSignals(indexFilePath, &indexFileIncomplete);
    openCatalogue();
    bool started = false;
    int result = 0;
    if (mode == Mode::Find && searchBeforeIndex(&started, &result))
        return outputWritten(out, result);
    readOrBuildIndex();
    std::memcpy(selectionDate, selectText.c_str(), selectText.size() + 1);
    long count = 0;
    DirNode* first = selectDirectories(&count);
    statusCode = 0;
    if (mode == Mode::List) {
        listDirectories(out, first);
    } else if (mode == Mode::Files) {
        result = directoryFiles(out, filesName.c_str());
    } else {
        std::string text;
        if (!textForCatalogue(findText, &text)) {
            result = 1;
        } else if (text.size() >= sizeof searchString) {
            usage("%s: the search text is longer than 46 bytes of UTF-8", "--find");
            return exitUsage;
        } else {
            copyLower(searchString, text.c_str());
            result = findFiles(out, first, started);
        }
    }
    return outputWritten(out, result);
}
