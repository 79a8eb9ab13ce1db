// peldra_gencat: writes a made-up archive catalogue in the program's line
// format, for the bundled sample and the benchmarks.
//
//   peldra_gencat [--lines N] [--seed S] [--lf] [--shape NAME] [--out FILE]
//
// One line per archived file: directory (in one or two fields), file name,
// a two-letter extra field, size, type, upload date YYMMDD, description.
// Lines of one directory follow each other; directories come in name order.
// The output depends only on N and S (and --lf): the same arguments give the
// same bytes. Lines end in CR LF unless --lf is given. --shape picks another
// kind of catalogue (see shapeNames): other names, quoting, run lengths and
// descriptions, for benchmarks whose speed must not depend on the data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Random numbers: splitmix64, fast and the same everywhere.

struct Random {
    // The whole state of the generator. Each draw advances it, so adding, dropping or reordering a
    // draw anywhere changes the output that follows for the same seed.
    uint64_t state;
    uint64_t next() {
        // The addition and the multiplications wrap modulo 2^64, which is defined for unsigned
        // types and part of the algorithm.
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * n) >> 32); }
    // True with probability percent / 100.
    bool chance(uint32_t percent) { return below(100) < percent; }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53: the
    // result is at least 0 and below 1.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    // A standard normal value by the Box-Muller method, using the cosine half. The two draws are
    // separate statements so that their order is fixed.
    double normal() {
        double u = uniform();
        double v = uniform();
        // log(0) would be minus infinity. The smallest nonzero uniform() is 2^-53, about 1.1e-16,
        // so this changes nothing but an exact zero.
        if (u < 1e-300) u = 1e-300;
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }
};

template <size_t N>
const char* pick(Random& random, const char* const (&table)[N]) {
    // Entries are equally likely, so a table weights a value by repeating it.
    return table[random.below(static_cast<uint32_t>(N))];
}

// ---------------------------------------------------------------------------
// Catalogue shapes.

enum class Shape : uint8_t {
    Mixed,      // the default: hierarchical names, mixed quoting, log-normal runs
    Plain83,    // random 8.3 names of letters and digits, no field quoted
    Quoted,     // every field quoted
    Tiny,       // directories of 1 to 3 lines
    Huge,       // few directories, each over 10,000 lines
    LongText,   // descriptions of 100 to 200 characters
    HighBytes,  // descriptions of bytes 128 to 255
};

struct ShapeName {
    const char* name;
    Shape shape;
};

// The names --shape accepts. A new Shape value needs a row here before it can be chosen.
const ShapeName shapeNames[] = {
    {"mixed", Shape::Mixed},         {"plain83", Shape::Plain83}, {"quoted", Shape::Quoted},
    {"tiny", Shape::Tiny},           {"huge", Shape::Huge},       {"longtext", Shape::LongText},
    {"highbytes", Shape::HighBytes},
};

// Read by the draw and put functions. main sets it while parsing arguments, before the first draw,
// and it must not change after that.
Shape shape = Shape::Mixed;

// ---------------------------------------------------------------------------
// Word tables. Nothing here contains the benchmarks' "matches nothing" text.

const char* const topLevels[] = {"GAMES",   "UTILS",    "TEXT",    "GRAPHICS", "SOUND",   "PROGRAM",
                                 "COMM",    "BUSINESS", "EDUCATE", "DISK",     "SYSTEM",  "PRINTER",
                                 "MATH",    "SCIENCE",  "HOBBY",   "HAMRADIO", "NETWORK", "WINDOWS",
                                 "DESKTOP", "DATABASE", "ARCHIVE", "VIDEO",    "MISC",    "FONTS"};

// The longest top and sub level take 8 characters each, 17 with the slash. That leaves 7 of the 24
// allowed: "/SOURCE" just fits, "/SOURCE12" makes drawName try again.
const char* const subLevels[] = {
    "CARDS",    "ARCADE",   "BOARD",    "PUZZLE",  "ADVENT",  "STRATEGY", "SPORTS",   "EDITORS",
    "VIEWERS",  "SPELL",    "OUTLINE",  "FORMAT",  "PAINT",   "CONVERT",  "ICONS",    "CLIPART",
    "PLAYERS",  "MIDI",     "SAMPLES",  "PASCAL",  "BASIC",   "CLANG",    "ASSEMBLY", "LIBRARY",
    "TERMINAL", "BBS",      "MODEM",    "FAX",     "LEDGER",  "INVOICE",  "PAYROLL",  "STOCKS",
    "TUTORS",   "LANGUAGE", "TYPING",   "CACHE",   "BACKUP",  "REPAIR",   "MENUS",    "SHELLS",
    "MEMORY",   "DRIVERS",  "LABELS",   "BANNERS", "CALC",    "GRAPHING", "ASTRONOM", "CHEMIST",
    "RECIPES",  "GARDEN",   "GENEALOG", "LOGGING", "ANTENNA", "TOOLS",    "MAIL",     "SCREENS",
    "SAVERS",   "DEMOS",    "MISC",     "NEW"};

const char* const leafLevels[] = {
    "DOS",   "OS",   "EXTRA", "OLD",  "BETA", "SOURCE", "DOCS", "PATCH", "ADDONS", "LEVELS",
    "TOOLS", "KITS", "FIXES", "MORE", "ALT",  "SET",    "PART", "VOL",   "NEW",    "LITE",
    "PRO",   "EGA",  "VGA",   "CGA",  "MONO", "DATA",   "UTIL", "LIB",   "HELP",   "USER"};

// File name pieces: upper-case syllables that never run into odd letter pairs.
const char* const nameParts[] = {
    "OR",  "BIT", "DSK", "CHK", "SOL", "ITR", "PAK", "ZAP", "MEN", "TRO", "VGA",  "ED",
    "WIN", "TER", "MOD", "EM",  "LAB", "EL",  "CAL", "PRO", "DEM", "O",   "STAR", "FLY",
    "BAS", "IC",  "TY",  "PE",  "FON", "T",   "SPL", "ASH", "GO",  "LD",  "NET",  "MAIL",
    "BAK", "UP",  "RUN", "LOG", "PIX", "MID", "SND", "KEY", "MAP", "TAX", "QU",   "IZ",
    "ROB", "OT",  "MAZ", "E",   "TRK", "CLK", "DIR", "SRT", "FIX", "LST"};

// ZIP fills 6 of the 18 entries, so a third of the drawn extensions are ZIP on average.
const char* const extensions[] = {"ZIP", "ZIP", "ZIP", "ZIP", "ZIP", "ZIP", "ARC", "ARC", "LZH",
                                  "ZOO", "ARJ", "PAK", "EXE", "COM", "TXT", "DOC", "GIF", "LST"};

// B holds 7 of the 14 places and comes up half the time.
const char* const types[] = {"B", "B", "B", "B", "B", "B", "B", "T", "T", "A", "A", "A", "S", "G"};

// Descriptions read as: [adjective] object kind [phrase ...] [, tail].
const char* const adjectives[] = {
    "Fast",         "Small",    "Simple",   "Complete",   "Improved",    "Shareware",
    "Freeware",     "Color",    "Mono",     "Resident",   "Menu driven", "Full screen",
    "New",          "Classic",  "Deluxe",   "Tiny",       "Portable",    "Graphic",
    "Quick",        "Powerful", "Flexible", "Handy",      "Turbo",       "Super",
    "Little",       "Updated",  "Revised",  "Enhanced",   "Multi-user",  "Pop-up",
    "Mouse driven", "Animated", "3-D",      "Two player", "Excellent",   "Easy",
    "Friendly",     "Strange",  "Noisy"};

// Entries in the description tables must hold no comma or double quote: putDescription decides on
// quoting from the one comma it adds itself.
const char* const objects[] = {
    "disk",      "file",         "directory",   "card",      "chess",     "font",    "screen",
    "printer",   "modem",        "mouse",       "keyboard",  "sound",     "music",   "picture",
    "image",     "label",        "banner",      "letter",    "invoice",   "payroll", "inventory",
    "recipe",    "garden",       "family tree", "logbook",   "star",      "planet",  "orbit",
    "space",     "maze",         "word",        "spelling",  "math",      "typing",  "memory",
    "menu",      "batch file",   "text",        "database",  "calendar",  "clock",   "phone book",
    "checkbook", "mailing list", "icon",        "cursor",    "sprite",    "tank",    "robot",
    "flight",    "poker",        "blackjack",   "Solitaire", "crossword", "trivia",  "adventure",
    "arcade",    "puzzle",       "tetromino",   "snake",     "bowling",   "golf",    "tennis"};

const char* const kinds[] = {
    "checker",    "editor",   "viewer",  "game",      "utility", "player",     "converter",
    "library",    "compiler", "manager", "organizer", "tracker", "planner",    "tutor",
    "calculator", "finder",   "sorter",  "packer",    "toolkit", "collection", "simulator",
    "generator",  "designer", "maker",   "reader",    "cleaner", "tester",     "monitor",
    "browser",    "printer",  "driver",  "saver",     "shell",   "program",    "system"};

const char* const phrases[] = {
    "with 5 variants",   "with mouse support", "for EGA/VGA",        "for CGA and Hercules",
    "for kids",          "for BBS sysops",     "and more",           "with C source",
    "in Turbo Pascal",   "in QuickBASIC",      "with sound",         "with 20 levels",
    "and defragmenter",  "and unerase",        "and print spooler",  "for laser printers",
    "for dot matrix",    "in assembler",       "with help screens",  "with on-line help",
    "for networks",      "for hard disks",     "for floppies",       "with tutorial",
    "and report writer", "with high scores",   "with demo mode",     "for two players",
    "and file manager",  "for 286 and up",     "for XT and AT",      "with examples",
    "from the author",   "by a sysop",         "unregistered",       "crippleware",
    "needs 640K",        "needs a mouse",      "runs under DOS 3.3", "with docs"};

// These follow a comma, at most one to a description, and thereby force quotes.
const char* const tails[] = {"v1.0",       "v2.1",        "v3.05",       "rev B",
                             "beta",       "disk 1 of 3", "disk 2 of 3", "disk 3 of 3",
                             "docs incl.", "w/source",    "upgrade",     "demo",
                             "registered", "fixed",       "final",       "new"};

// ---------------------------------------------------------------------------
// The output buffer: lines are put together in place, then written in blocks.

class Output {
public:
    // Borrows the file: the caller opens and closes it.
    explicit Output(std::FILE* file) : file_(file), data_(new char[capacity]) {}
    // Frees the buffer without writing it, so whatever is still held is lost unless flush() was
    // called before.
    ~Output() { delete[] data_; }
    // A copy would share data_ and free it a second time.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for one line.
    void reserve() {
        // The put functions do not check for space. This call before each line guarantees 512
        // bytes, and the longest line the put functions build stays under 300. Longer descriptions
        // or names need a new look at that figure.
        if (used_ + 512 > capacity) flush();
    }
    void put(char c) { data_[used_++] = c; }
    void put(const char* text) {
        size_t n = std::strlen(text);
        std::memcpy(data_ + used_, text, n);
        used_ += n;
    }
    // For text with a known length and no terminating zero, such as the local buffers of
    // putFileName and putDescription.
    void put(const char* text, size_t n) {
        std::memcpy(data_ + used_, text, n);
        used_ += n;
    }
    void putDigits(uint32_t value, int width) {
        // Exactly width digits, zero-padded.
        for (int i = width - 1; i >= 0; --i) {
            // Fills from the right. Digits beyond the width are dropped: 1234 at width 3 would
            // come out as 234.
            data_[used_ + static_cast<size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        used_ += static_cast<size_t>(width);
    }
    bool flush() {
        // A short write counts as failure, and the flag is not cleared again: a later good write
        // still returns false.
        if (used_ > 0 && std::fwrite(data_, 1, used_, file_) != used_) failed_ = true;
        // Emptied after a failure too, so that lines put before the caller notices cannot run past
        // the buffer.
        used_ = 0;
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    static constexpr size_t capacity = 4u << 20;
    std::FILE* file_;
    char* data_;
    size_t used_ = 0;
    bool failed_ = false;
};

// ---------------------------------------------------------------------------
// Directories.

// How a directory's name is laid out over the first two fields.
enum class Split : uint8_t {
    QuotedParts,   // "GAMES/","CARDS"
    WholeBare,     // GAMES/CARDS,
    WholeQuoted,   // "GAMES/CARDS",""
    BareParts,     // GAMES/,CARDS
    PartlyQuoted,  // "GAMES"/CARDS,
};

// One directory as planned before any line is written. Its lines share the name, the split and the
// range of years; the rest is drawn line by line.
struct Directory {
    std::string name;  // at most 24 characters
    uint32_t lines;
    Split split;
    // Two-digit years, 85 to 99.
    uint8_t firstYear;  // the years its files were uploaded in
    uint8_t lastYear;
};

Split drawSplit(Random& random) {
    // A single draw decides. In the other shapes the bounds are cumulative: 40, 25, 15, 10 and 10
    // percent, so r = 64 gives WholeBare and r = 65 WholeQuoted.
    uint32_t r = random.below(100);
    if (shape == Shape::Plain83) return r < 70 ? Split::WholeBare : Split::BareParts;
    // The two layouts in which both fields are quoted.
    if (shape == Shape::Quoted) return r < 70 ? Split::QuotedParts : Split::WholeQuoted;
    if (r < 40) return Split::QuotedParts;
    if (r < 65) return Split::WholeBare;
    if (r < 80) return Split::WholeQuoted;
    if (r < 90) return Split::BareParts;
    return Split::PartlyQuoted;
}

std::string drawName(Random& random, std::unordered_set<std::string>& used) {
    // Each failed attempt widens the choice. The first may stop at two levels, later ones add a
    // third, from the fourth on a number is certain, and from the eighth it runs to 9999 instead
    // of 99. This keeps the loop from getting stuck when a large catalogue has used up the plain
    // names.
    for (int attempt = 0;; ++attempt) {
        std::string name = pick(random, topLevels);
        name += '/';
        name += pick(random, subLevels);
        if (attempt > 0 || random.chance(70)) {
            name += '/';
            name += pick(random, leafLevels);
            // Numbered series once the plain names run out.
            if (attempt > 2 || random.chance(25))
                name += std::to_string(1 + random.below(attempt > 6 ? 9999 : 99));
        }
        // The length is tested first, so a rejected long name does not enter the set. insert
        // reports false for a name already taken, which keeps names unique within a plan.
        if (name.size() <= 24 && used.insert(name).second) return name;
    }
}

// Skewed run lengths: log-normal, median 12 lines, a long tail past 1000.
uint32_t drawRunLength(Random& random) {
    if (shape == Shape::Tiny) return 1 + random.below(3);
    // 10001 to 30000 lines.
    if (shape == Shape::Huge) return 10001 + random.below(20000);
    // With a normal value of 1 this gives 12 * e^1.5, or 53 lines after truncation; with 3 it
    // gives 1080.
    double x = std::exp(std::log(12.0) + 1.5 * random.normal());
    // The lower bound gives each directory at least one line, so the planning loop advances on
    // every turn.
    if (x < 1.0) x = 1.0;
    if (x > 20000.0) x = 20000.0;
    return static_cast<uint32_t>(x);
}

std::vector<Directory> planDirectories(Random& random, uint64_t lines) {
    std::vector<Directory> plan;
    std::unordered_set<std::string> used;
    uint64_t planned = 0;
    // Runs are drawn until they add up to the requested count exactly. A count of 0 gives an empty
    // plan and an empty catalogue.
    while (planned < lines) {
        Directory d;
        // The last run is cut to what is left. With 3000 lines in the huge shape, the first draw
        // is already over 10,000 and the plan is one directory of 3000.
        d.lines = static_cast<uint32_t>(std::min<uint64_t>(drawRunLength(random), lines - planned));
        planned += d.lines;
        d.name = drawName(random, used);
        d.split = drawSplit(random);
        // Most directories collect files over a few years, some over all.
        uint32_t span = random.chance(20) ? 14 : random.below(5);
        // The bound shrinks with the span so that lastYear stays within 99: a span of 3 starts in
        // 85 to 96, a span of 14 can start in 85 alone.
        d.firstYear = static_cast<uint8_t>(85 + random.below(15 - span));
        d.lastYear = static_cast<uint8_t>(d.firstYear + span);
        plan.push_back(std::move(d));
    }
    // Names are unique, so the order is fully determined although std::sort is not stable. Line
    // contents are drawn later, in this sorted order.
    std::sort(plan.begin(), plan.end(),
              [](const Directory& a, const Directory& b) { return a.name < b.name; });
    return plan;
}

// ---------------------------------------------------------------------------
// One line's fields.

void putDirectory(Output& out, const Directory& d) {
    // Makes no random draws: the split was fixed in the plan, so the lines of a directory begin
    // with identical bytes. Each case writes two fields and the comma after the second.
    const std::string& n = d.name;
    // For GAMES/CARDS/DOS this is 6, giving "GAMES/" and "CARDS/DOS". drawName puts a slash in
    // every name, so the search succeeds.
    size_t slash = n.find('/') + 1;  // first part ends after the first slash
    switch (d.split) {
        case Split::QuotedParts:
            out.put('"');
            out.put(n.data(), slash);
            out.put("\",\"");
            out.put(n.data() + slash, n.size() - slash);
            out.put("\",");
            break;
        case Split::WholeBare:
            out.put(n.data(), n.size());
            // The second comma closes an empty second field.
            out.put(",,");
            break;
        case Split::WholeQuoted:
            out.put('"');
            out.put(n.data(), n.size());
            out.put("\",\"\",");
            break;
        case Split::BareParts:
            out.put(n.data(), slash);
            out.put(',');
            out.put(n.data() + slash, n.size() - slash);
            out.put(',');
            break;
        case Split::PartlyQuoted:
            out.put('"');
            // One less than slash leaves the slash outside the quotes; it opens the bare rest of
            // the same field.
            out.put(n.data(), slash - 1);
            out.put('"');
            out.put(n.data() + slash - 1, n.size() - slash + 1);
            out.put(",,");
            break;
    }
}

// A field's opening or closing quote in the shape that quotes every field.
void quoteAll(Output& out) {
    if (shape == Shape::Quoted) out.put('"');
}

// Eight random letters and digits, a dot and three more.
void putRandomName(Output& out, Random& random) {
    // The index bound below is the array size less one, which leaves out the terminating zero and
    // gives 36 characters. The dot at position 8 uses no draw.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int i = 0; i < 12; ++i)
        out.put(i == 8 ? '.' : alphabet[random.below(sizeof alphabet - 1)]);
    out.put(',');
}

void putFileName(Output& out, Random& random) {
    if (shape == Shape::Plain83) return putRandomName(out, random);
    // Holds up to 8 characters and is not zero-terminated, so it is written with its length.
    char base[9];
    size_t length = 0;
    int parts = 1 + static_cast<int>(random.below(3));
    for (int i = 0; i < parts; ++i) {
        const char* part = pick(random, nameParts);
        size_t n = std::strlen(part);
        // Stops at the first part that would pass 8 characters. The first part fits in any case,
        // as the longest has 4, so the base is not empty.
        if (length + n > 8) break;
        std::memcpy(base + length, part, n);
        length += n;
    }
    if (length < 7 && random.chance(45)) {
        // Up to two digits after a base of 5 or fewer characters, one digit after 6, so a numbered
        // base ends at 7 at most. Numbers below 10 get no leading zero.
        uint32_t number = random.below(length < 6 ? 100 : 10);
        if (number >= 10) base[length++] = static_cast<char>('0' + number / 10);
        base[length++] = static_cast<char>('0' + number % 10);
    }
    bool quoted = shape == Shape::Quoted || (shape != Shape::Plain83 && random.chance(8));
    if (quoted) out.put('"');
    out.put(base, length);
    // About 3 in 100 names have no dot and no extension.
    if (!random.chance(3)) {
        out.put('.');
        out.put(pick(random, extensions));
    }
    if (quoted) out.put('"');
    out.put(',');
}

void putExtra(Output& out, Random& random) {
    quoteAll(out);
    // The field is empty in about 70 of 100 lines, but its comma is written regardless to keep the
    // field count.
    if (random.chance(30)) {
        out.put(static_cast<char>('A' + random.below(26)));
        out.put(static_cast<char>('A' + random.below(26)));
    }
    quoteAll(out);
    out.put(',');
}

void putSize(Output& out, Random& random) {
    // 1 to 7 digits, most of them 4 to 6.
    static const uint8_t digitTable[] = {1, 2, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 7};
    // sizeof equals the number of entries because each is one byte; a wider element type would
    // need a division.
    int digits = digitTable[random.below(sizeof digitTable)];
    uint32_t low = 1;
    for (int i = 1; i < digits; ++i) low *= 10;
    // low is the smallest number with that many digits. For 4 digits it is 1000, and 1000 +
    // below(9000) covers 1000 to 9999. One digit gives 1 to 9, so a size is not 0.
    uint32_t value = low == 1 ? 1 + random.below(9) : low + random.below(low * 9);
    quoteAll(out);
    out.putDigits(value, digits);
    quoteAll(out);
    out.put(',');
}

void putDate(Output& out, Random& random, const Directory& d) {
    // February has 28 days in every year, so a drawn day exists whatever the year.
    static const uint8_t monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The + 1 makes lastYear itself possible; with equal years the bound is 1 and the draw adds 0.
    uint32_t year = d.firstYear + random.below(static_cast<uint32_t>(d.lastYear - d.firstYear + 1));
    uint32_t month = random.below(12);
    uint32_t day = 1 + random.below(monthDays[month]);
    quoteAll(out);
    // month counts from 0 here. Year 91, month 2 and day 7 give 910000 + 300 + 7, written as
    // 910307.
    out.putDigits(year * 10000 + (month + 1) * 100 + day, 6);
    quoteAll(out);
    out.put(',');
}

// The description: phrases up to a drawn length. Most fit the 46 the
// program keeps; about one in eight runs past it; a few are empty.
// Words of bytes 128 to 255 between blanks.
void putHighBytes(Output& out, Random& random) {
    uint32_t length = 12 + random.below(40);
    // Quotes are optional here: bytes from 128 up cannot be a comma, a double quote or a line end.
    bool quoted = random.chance(50);
    if (quoted) out.put('"');
    // The test for i > 0 keeps the first byte from being a blank.
    for (uint32_t i = 0; i < length; ++i)
        out.put(i > 0 && random.chance(15) ? ' ' : static_cast<char>(128 + random.below(128)));
    if (quoted) out.put('"');
}

void putDescription(Output& out, Random& random) {
    if (shape == Shape::HighBytes) return putHighBytes(out, random);
    // Larger than the highest limit below, 200, so add() cannot overrun it.
    char text[256];
    size_t length = 0;
    uint32_t r = random.below(100);
    // Length to aim for: 0 in 3 of 100 cases, 47 to 70 in 12, otherwise 12 to 46.
    size_t target = r < 3 ? 0 : r < 15 ? 47 + random.below(24) : 12 + random.below(35);
    // Replaces the target after it was drawn, with 100 to 199.
    if (shape == Shape::LongText) target = 100 + random.below(100);
    // Short descriptions stay within the 46 kept; long ones within 80.
    size_t limit = target <= 46 ? 46 : target <= 80 ? 80 : 200;
    // Appends prefix, a blank unless the text is still empty, and word, or nothing at all if the
    // result would pass the limit. At length 40 with limit 46, " and" plus "viewer" needs 51, so
    // the text stays as it is and the call returns false.
    auto add = [&](const char* prefix, const char* word) {
        size_t p = std::strlen(prefix);
        size_t n = std::strlen(word);
        size_t space = length > 0 ? 1 : 0;
        if (length + p + space + n > limit) return false;
        std::memcpy(text + length, prefix, p);
        length += p;
        if (space) text[length++] = ' ';
        std::memcpy(text + length, word, n);
        length += n;
        return true;
    };
    bool comma = false;
    if (target > 0) {
        // The results are ignored because the opening cannot fail: the longest adjective, object
        // and kind make 12 + 1 + 12 + 1 + 10 = 36 characters, below the smallest limit.
        if (random.chance(45)) add("", pick(random, adjectives));
        add("", pick(random, objects));
        add("", pick(random, kinds));
        while (length < target) {
            uint32_t k = random.below(100);
            bool added;
            // Once a comma is in, or in the plain83 shape, draws below 20 fall through to the "
            // and" branch instead.
            if (k < 20 && !comma && shape != Shape::Plain83) {
                // comma becomes true only if the tail really went in, so it matches what the text
                // holds.
                added = comma = add(",", pick(random, tails));
            } else if (k == 20) {
                added = add("", random.chance(50) ? "(see Readme)" : "Readme first");
            } else if (k < 40) {
                added = add(" and", pick(random, kinds));
            } else {
                added = add("", pick(random, phrases));
            }
            // The first piece that does not fit ends the description, which may therefore stay
            // short of its target. Without this the loop could go on without adding anything.
            if (!added) break;
        }
        // Makes an ASCII lower-case first letter a capital. It sits inside the test for a nonzero
        // target because text is uninitialised otherwise.
        if (text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
    }
    // A comma needs quotes; quotes are common anyway. Sometimes only the
    // part holding the comma is quoted.
    if (shape == Shape::Plain83) {
        // Can go out bare, since this shape adds no comma.
        out.put(text, length);
    } else if (shape == Shape::Quoted) {
        out.put('"');
        out.put(text, length);
        out.put('"');
    } else if (comma && random.chance(12)) {
        // Finds the sole comma. "Disk editor, v2.1" is written as Disk editor"," v2.1, with just
        // the comma between quotes.
        const char* at = static_cast<const char*>(std::memchr(text, ',', length));
        size_t cut = static_cast<size_t>(at - text);
        out.put(text, cut);
        out.put('"');
        out.put(',');
        out.put('"');
        // Continues after the comma, which was written by hand above.
        out.put(text + cut + 1, length - cut - 1);
    } else if (comma || random.chance(65)) {
        out.put('"');
        out.put(text, length);
        out.put('"');
    } else {
        out.put(text, length);
    }
}

int usage(const char* message) {
    // The message decides everything: with one, the text goes to standard error and the exit code
    // is 2; without one, as for --help, it is standard output and 0.
    if (message) std::fprintf(stderr, "peldra_gencat: %s\n", message);
    std::fputs(
        "Usage: peldra_gencat [--lines N] [--seed S] [--lf] [--shape NAME] [--out FILE]\n"
        "Writes a made-up catalogue of N lines (default 3000) to FILE (default:\n"
        "standard output). The same N and S give the same catalogue. Lines end in\n"
        "CR LF unless --lf is given. Shapes: mixed (the default), plain83 (random\n"
        "8.3 names, nothing quoted), quoted (every field), tiny (1-3 lines a\n"
        "directory), huge (over 10,000), longtext (100-200 character descriptions),\n"
        "highbytes (descriptions of bytes 128-255).\n",
        message ? stderr : stdout);
    return message ? 2 : 0;
}

bool parseNumber(const char* text, uint64_t* value) {
    // A null pointer is what main passes when an option is the last argument.
    if (!text || !*text) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text, &end, 10);
    // Rejects trailing characters as in "12x". The minus sign needs its own test because strtoull
    // accepts it and wraps the value around. On failure *value keeps its old content.
    if (*end != 0 || text[0] == '-') return false;
    *value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t lines = 3000;
    uint64_t seed = 1;
    bool lfOnly = false;
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The argument after this one, or null at the end. Options that use it advance i once more
        // to step over it.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(a, "--help") == 0) return usage(nullptr);
        if (std::strcmp(a, "--lf") == 0) {
            lfOnly = true;
        } else if (std::strcmp(a, "--lines") == 0) {
            if (!parseNumber(value, &lines)) return usage("--lines needs a number");
            ++i;
        } else if (std::strcmp(a, "--seed") == 0) {
            if (!parseNumber(value, &seed)) return usage("--seed needs a number");
            ++i;
        } else if (std::strcmp(a, "--shape") == 0) {
            bool known = false;
            for (const ShapeName& s : shapeNames)
                if (value && std::strcmp(value, s.name) == 0) {
                    shape = s.shape;
                    known = true;
                }
            // A missing value ends here too, because the loop above then matches nothing.
            if (!known) return usage("--shape needs a known shape name");
            ++i;
        } else if (std::strcmp(a, "--out") == 0) {
            if (!value) return usage("--out needs a file name");
            outPath = value;
            ++i;
        } else {
            return usage((std::string("unknown argument ") + a).c_str());
        }
    }

    // Binary mode, so that no platform translates the line ends chosen below.
    std::FILE* file = outPath ? std::fopen(outPath, "wb") : stdout;
    if (!file) {
        std::perror(outPath);
        return 1;
    }
    // The multiplier is odd, so different seeds give different starting states modulo 2^64.
    Random random{seed * 0x2545F4914F6CDD1Dull + 0x1234567ull};
    // The whole plan is drawn before the first line, as the directories have to be sorted.
    std::vector<Directory> plan = planDirectories(random, lines);
    const char* lineEnd = lfOnly ? "\n" : "\r\n";
    Output out(file);
    for (const Directory& d : plan) {
        for (uint32_t i = 0; i < d.lines; ++i) {
            // Once per line, ahead of its first put.
            out.reserve();
            putDirectory(out, d);
            putFileName(out, random);
            putExtra(out, random);
            putSize(out, random);
            quoteAll(out);
            out.put(pick(random, types));
            quoteAll(out);
            out.put(',');
            putDate(out, random, d);
            putDescription(out, random);
            out.put(lineEnd);
        }
        // Checked after each directory, so a full disk ends the run early instead of generating
        // the rest in vain.
        if (out.failed()) break;
    }
    // Writes the last, partly filled block. It has to come before fclose, and its result also
    // covers earlier failures.
    bool ok = out.flush();
    // fclose can report an error that fwrite did not, since the library buffers too. Standard
    // output is left open.
    if (outPath && std::fclose(file) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "peldra_gencat: cannot write %s\n",
                     outPath ? outPath : "standard output");
        return 1;
    }
    return 0;
}
