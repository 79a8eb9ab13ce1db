#include "catalogue/check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/linerules.h"
#include "frame/status.h"

namespace {

// The fields as the line format's table names them, and the most
// characters the program keeps of each; the directory is fields 1 and 2
// joined.
enum Field : uint8_t { Directory, FileName, Extra, Size, Type, Date, Description };
constexpr const char* fieldNames[] = {"directory", "file name", "extra field", "size",
                                      "type",      "date",      "description"};
constexpr unsigned fieldLimits[] = {24, 12, 2, 7, 1, 6, 46};

using linerules::lineFields;
using linerules::pieceLength;

// One problem, kept until the whole file is read: a directory's runs are
// listed at its second run, and only the end tells them all.
enum class Kind : uint8_t { LongLine, FewFields, Cut, BadDate, Runs };
struct Problem {
    uint32_t line;
    Kind kind;
    uint8_t detail;  // Cut: the field; BadDate: the date's length
    char date[6];    // BadDate: its characters
    // LongLine: the line's length; FewFields: its fields; Cut: the field's
    // length; Runs: the directory's number.
    uint32_t value;
};
static_assert(sizeof(Problem) == 16);

// A line's fields as the parser takes them apart: their bounds in the line,
// quotes included (the parser drops them).
struct LineFields {
    unsigned count;  // 1 to 8; what follows the eighth is no field of the record
    uint32_t from[lineFields], to[lineFields];
    bool quoted;  // a quote anywhere in the line, before the end of its last field
};

// line[0, length) may be read 64 bytes past length. A zero byte ends the
// line, as it ends the parser's fields.
void findFields(const char* line, uint32_t length, LineFields* f) {
    linerules::FieldEnds ends;
    linerules::findFieldEnds(line, length, lineFields, &ends);
    // With eight commas found the last field ends at the eighth.
    f->count = ends.count >= lineFields - 1 ? lineFields : ends.count + 1;
    f->quoted = ends.quoted;
    uint32_t from = 0;
    for (unsigned k = 0; k < f->count; ++k) {
        uint32_t to = k < ends.count ? ends.at[k] : ends.length;
        f->from[k] = from;
        f->to[k] = to;
        from = to + 1;
    }
}

// The characters of field k that the parser keeps, the quotes not counted.
uint32_t fieldLength(const char* line, const LineFields& f, unsigned k) {
    uint32_t n = f.to[k] - f.from[k];
    if (f.quoted)
        n -= static_cast<uint32_t>(std::count(line + f.from[k], line + f.to[k], linerules::quote));
    return n;
}

// Field k of line without its quotes, at most room characters.
unsigned copyField(const char* line, const LineFields& f, unsigned k, char* out, unsigned room) {
    unsigned n = 0;
    if (!f.quoted) {
        n = f.to[k] - f.from[k];
        if (n > room) n = room;
        std::memcpy(out, line + f.from[k], n);
        return n;
    }
    for (uint32_t i = f.from[k]; i < f.to[k] && n < room; ++i)
        if (line[i] != linerules::quote) out[n++] = line[i];
    return n;
}

// A date of six digits, YYMMDD, that names a day: the month 01 to 12, the
// day within the month. A year divisible by four is a leap year (00 is
// 2000).
bool realDate(const char* date, unsigned length) {
    if (length != 6) return false;
    for (unsigned i = 0; i < 6; ++i)
        if (date[i] < '0' || date[i] > '9') return false;
    auto two = [&](unsigned at) { return (date[at] - '0') * 10 + (date[at + 1] - '0'); };
    int year = two(0), month = two(2), day = two(4);
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return false;
    int last = days[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
    return day >= 1 && day <= last;
}

// Every directory name seen, with the lines its runs begin at: a hash set
// over the names, kept in one block of bytes.
class DirectoryRuns {
public:
    struct Directory {
        uint32_t nameAt;  // in names
        uint32_t hash;
        uint32_t firstRun;   // the line its first run begins at
        uint32_t laterRuns;  // 1 + the latest of its later runs in `later`; 0 for none
        uint8_t nameLength;
    };

    // A run of the directory begins at line. True when it is the
    // directory's second run; *number is the directory's number.
    bool runBegins(const char* name, unsigned length, uint32_t line, uint32_t* number) {
        uint32_t hash = hashOf(name, length);
        if (directories_.size() * 2 >= slots_.size()) grow();
        size_t mask = slots_.size() - 1;
        size_t at = hash & mask;
        for (; slots_[at] != 0; at = (at + 1) & mask) {
            Directory& d = directories_[slots_[at] - 1];
            if (d.hash != hash || d.nameLength != length ||
                std::memcmp(names_.data() + d.nameAt, name, length) != 0)
                continue;
            *number = slots_[at] - 1;
            bool second = d.laterRuns == 0;
            later_.push_back({line, d.laterRuns});
            d.laterRuns = static_cast<uint32_t>(later_.size());
            return second;
        }
        *number = static_cast<uint32_t>(directories_.size());
        slots_[at] = *number + 1;
        directories_.push_back(
            {static_cast<uint32_t>(names_.size()), hash, line, 0, static_cast<uint8_t>(length)});
        names_.insert(names_.end(), name, name + length);
        return false;
    }

    size_t size() const { return directories_.size(); }
    const Directory& directory(uint32_t number) const { return directories_[number]; }
    const char* name(const Directory& d) const { return names_.data() + d.nameAt; }
    // The lines its runs begin at, in order.
    void runs(const Directory& d, std::vector<uint32_t>* lines) const {
        lines->clear();
        for (uint32_t r = d.laterRuns; r != 0; r = later_[r - 1].next)
            lines->push_back(later_[r - 1].line);
        lines->push_back(d.firstRun);
        std::reverse(lines->begin(), lines->end());
    }

private:
    struct LaterRun {
        uint32_t line;
        uint32_t next;  // 1 + the run before it, 0 for none
    };

    static uint32_t hashOf(const char* name, unsigned length) {
        uint64_t h = length;
        for (unsigned at = 0; at < length; at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, name + at, length - at < 8 ? length - at : 8);
            h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
        }
        return static_cast<uint32_t>(h ^ (h >> 29));
    }

    void grow() {
        std::vector<uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
        size_t mask = slots.size() - 1;
        for (uint32_t n = 0; n < directories_.size(); ++n) {
            size_t at = directories_[n].hash & mask;
            while (slots[at] != 0) at = (at + 1) & mask;
            slots[at] = n + 1;
        }
        slots_.swap(slots);
    }

    std::vector<Directory> directories_;
    std::vector<uint32_t> slots_;  // 1 + a directory's number; 0 for none
    std::vector<char> names_;
    std::vector<LaterRun> later_;
};

// What the pass carries from line to line.
struct CheckPass {
    std::vector<Problem> problems;
    DirectoryRuns directories;
    uint64_t lines = 0;
    // The current directory, and the raw text of its two fields on the line
    // last read (lines that begin with the same text have the same
    // directory).
    bool haveCurrent = false;
    char current[24];
    unsigned currentLength = 0;
    char raw[pieceLength];
    uint32_t rawLength = 0;
    // A line longer than the reader's pieces: its report, and its length so far.
    bool continuing = false;
    size_t longReport = 0;
    uint64_t longLength = 0;

    void add(uint32_t line, Kind kind, uint32_t value, uint8_t detail = 0) {
        Problem p;
        p.line = line;
        p.kind = kind;
        p.detail = detail;
        std::memset(p.date, 0, sizeof p.date);
        p.value = value;
        problems.push_back(p);
    }

    // The fields the program cuts or misses, and the date.
    void checkFields(const char* line, const LineFields& f, uint32_t number) {
        if (f.count < lineFields) add(number, Kind::FewFields, f.count);
        // A field whose bytes, quotes and all, are within its limit is not
        // cut: only a longer one needs its quotes counted.
        uint32_t rawDirectory = (f.count >= 2 ? f.to[1] : f.to[0]) - (f.count >= 2 ? 1 : 0);
        if (rawDirectory > fieldLimits[Directory]) {
            uint32_t joined =
                fieldLength(line, f, 0) + (f.count >= 2 ? fieldLength(line, f, 1) : 0);
            if (joined > fieldLimits[Directory]) add(number, Kind::Cut, joined, Directory);
        }
        for (unsigned k = 2; k < f.count; ++k) {
            unsigned field = k - 1;
            if (f.to[k] - f.from[k] <= fieldLimits[field]) continue;
            uint32_t length = fieldLength(line, f, k);
            if (length > fieldLimits[field])
                add(number, Kind::Cut, length, static_cast<uint8_t>(field));
        }
        // A date that is cut has been reported so.
        if (f.count > 6) {
            char date[7];
            unsigned n = copyField(line, f, 6, date, sizeof date);
            if (n <= fieldLimits[Date] && !realDate(date, n)) {
                add(number, Kind::BadDate, 0, static_cast<uint8_t>(n));
                std::memcpy(problems.back().date, date, n);
            }
        }
    }

    // Runs: a line whose directory differs from the line before begins one.
    void trackRuns(const char* line, const LineFields& f, uint32_t number) {
        uint32_t rawEnd = f.count >= 2 ? f.to[1] : f.to[0];
        if (haveCurrent && rawEnd == rawLength && std::memcmp(line, raw, rawEnd) == 0) return;
        std::memcpy(raw, line, rawEnd);
        rawLength = rawEnd;
        char name[24];
        unsigned n = copyField(line, f, 0, name, sizeof name);
        if (f.count >= 2)
            n += copyField(line, f, 1, name + n, static_cast<unsigned>(sizeof name - n));
        if (haveCurrent && n == currentLength && std::memcmp(name, current, n) == 0) return;
        haveCurrent = true;
        std::memcpy(current, name, n);
        currentLength = n;
        uint32_t directory = 0;
        if (directories.runBegins(name, n, number, &directory)) add(number, Kind::Runs, directory);
    }

    // One line as the reader gave it. A line longer than the reader's
    // pieces is reported once, at its first piece; its pieces' fields are
    // not looked at, but each piece has a directory as the index build
    // takes it.
    void takeLine(const char* line, unsigned length, bool piece) {
        uint32_t number = static_cast<uint32_t>(++lines);
        bool ofLongLine = piece || continuing;
        if (piece && !continuing) {
            longReport = problems.size();
            longLength = 0;
            add(number, Kind::LongLine, 0);
        }
        if (ofLongLine) longLength += length;
        if (continuing && !piece) endLongLine();
        continuing = piece;
        LineFields f;
        findFields(line, length, &f);
        if (!ofLongLine) checkFields(line, f, number);
        trackRuns(line, f, number);
    }

    void endLongLine() {
        problems[longReport].value =
            static_cast<uint32_t>(longLength > UINT32_MAX ? UINT32_MAX : longLength);
    }
};

// The report's lines, written as they are composed; catalogue text goes
// through the caller's writer.
class ReportWriter {
public:
    ReportWriter(std::FILE* out, PutCatalogueText put) : out_(out), put_(put) {}

    ReportWriter& text(const char* text) {
        size_t length = std::strlen(text);
        if (used_ + length > sizeof buffer_) flush();
        std::memcpy(buffer_ + used_, text, length);
        used_ += length;
        return *this;
    }
    ReportWriter& number(uint64_t value) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        if (used_ + static_cast<size_t>(n) > sizeof buffer_) flush();
        while (n > 0) buffer_[used_++] = digits[--n];
        return *this;
    }
    // A number and a noun, singular for one.
    ReportWriter& count(uint64_t value, const char* singular, const char* plural) {
        return number(value).text(" ").text(value == 1 ? singular : plural);
    }
    ReportWriter& catalogue(const char* bytes, size_t length) {
        flush();
        char copy[32];
        std::memcpy(copy, bytes, length);
        copy[length] = 0;
        put_(out_, copy);
        return *this;
    }
    void endLine() {
        text("\n");
        flush();
    }

private:
    void flush() {
        if (used_ > 0) std::fwrite(buffer_, 1, used_, out_);
        used_ = 0;
    }

    std::FILE* out_;
    PutCatalogueText put_;
    char buffer_[256];
    size_t used_ = 0;
};

void writeProblem(ReportWriter& w, const CheckPass& pass, const Problem& p,
                  std::vector<uint32_t>* runs) {
    w.number(p.line).text(": ");
    switch (p.kind) {
        case Kind::LongLine:
            w.text("line of ").count(p.value, "character", "characters").text(", at most ");
            w.number(pieceLength).text(": read as ");
            w.count((p.value + pieceLength - 1) / pieceLength, "line", "lines");
            break;
        case Kind::FewFields:
            w.count(p.value, "field", "fields").text(", fewer than ").number(lineFields);
            break;
        case Kind::Cut:
            w.text(fieldNames[p.detail]).text(" cut: ");
            w.count(p.value, "character", "characters").text(", at most ");
            w.number(fieldLimits[p.detail]);
            break;
        case Kind::BadDate:
            w.text("date \"").catalogue(p.date, p.detail).text("\" is not a real date (YYMMDD)");
            break;
        case Kind::Runs: {
            const DirectoryRuns::Directory& d = pass.directories.directory(p.value);
            pass.directories.runs(d, runs);
            w.text("directory \"").catalogue(pass.directories.name(d), d.nameLength);
            w.text("\" comes in ").count(runs->size(), "run", "runs").text(", at lines ");
            for (size_t i = 0; i < runs->size(); ++i) {
                if (i > 0) w.text(", ");
                w.number((*runs)[i]);
            }
            break;
        }
    }
    w.endLine();
}

}  // namespace

int16_t checkCatalogue(TextStream* stream, std::FILE* out, PutCatalogueText put,
                       CheckTotals* totals) {
    CheckPass pass;
    // A line in the stream's buffer, or a copy here: either may be read 64
    // bytes past its end.
    char copy[256 + 64];
    for (;;) {
        const char* line;
        unsigned length;
        int16_t status = readTextLineView(stream, &line, &length, copy, 256);
        if (status != 0) return status;
        if (line == copy && copy[0] == endOfFileMark) break;
        pass.takeLine(line, length, length == pieceLength && textLineContinues(stream));
    }
    if (pass.continuing) pass.endLongLine();
    if (pass.lines == 0) return status::dataFileEmpty;
    ReportWriter w(out, put);
    std::vector<uint32_t> runs;
    for (const Problem& p : pass.problems) writeProblem(w, pass, p, &runs);
    totals->lines = pass.lines;
    totals->directories = pass.directories.size();
    totals->problems = pass.problems.size();
    w.count(totals->lines, "line", "lines").text(", ");
    w.count(totals->directories, "directory", "directories").text(", ");
    w.count(totals->problems, "problem", "problems");
    w.endLine();
    return 0;
}
