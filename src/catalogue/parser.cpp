#include "catalogue/parser.h"

#include <algorithm>
#include <cstring>

#include "files/bytemasks.h"

char lineBuffer[256];
const char* parseCursor = lineBuffer;

void parseField(char* destination, int capacity) {
    bool quoted = false;
    int remaining = capacity;
    char* out = destination;
    for (;;) {
        char c = *parseCursor;
        if (c == 0) break;
        ++parseCursor;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == ',') break;
        if (--remaining > 0) *out++ = c;
    }
    *out = 0;
}

void parseCatalogueLine(CatalogueRecord* record) {
    parseCursor = lineBuffer;
    parseField(record->directory, 25);
    size_t used = std::strlen(record->directory);
    parseField(record->directory + used, static_cast<int>(25 - used));
    parseField(record->fileName, 13);
    parseField(record->extra, 3);
    parseField(record->size, 8);
    parseField(record->type, 2);
    parseField(record->date, 7);
    parseField(record->description, 47);
}

namespace {

// The first comma, double quote or zero byte in [at, end), or end.
inline const char* nextMark(const char* at, const char* end) {
#ifdef PELDRA_SSE2
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i zero = _mm_setzero_si128();
    for (; at + 16 <= end; at += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                   _mm_cmpeq_epi8(v, zero));
        int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return at + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; at < end; ++at)
        if (*at == ',' || *at == '"' || *at == 0) return at;
    return end;
}

// One field from [at, end) into destination (at most capacity - 1
// characters), or skipped with a null destination; the same rules as
// parseField. A zero byte ends the line: `at` stays on it, so every later
// field is empty too.
inline void scanField(const char*& at, const char* end, char* destination, int capacity) {
    bool quoted = false;
    long room = destination ? capacity - 1 : 0;
    char* out = destination;
    for (;;) {
        const char* mark = nextMark(at, end);
        if (room > 0) {
            long run = std::min<long>(mark - at, room);
            std::memcpy(out, at, static_cast<size_t>(run));
            out += run;
            room -= run;
        }
        at = mark;
        if (at == end || *at == 0) break;
        char c = *at++;
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted) {
            break;  // the field's comma
        } else if (room > 0) {
            *out++ = c;  // a comma inside quotes
            --room;
        }
    }
    if (out) *out = 0;
}

}  // namespace

namespace {

#ifdef PELDRA_SSE2
// Copies line[from, to) without its quotes, at most room characters, and
// returns how many it copied. quotes marks the quotes of the 64-byte window
// that holds the field; readable is how far line may be read. The common
// field (no quote, or one at each end) is moved in two 16-byte stores when
// the line reaches that far: out has 32 bytes of room.
inline long copyUnquoted(char* out, const char* line, unsigned readable, unsigned from, unsigned to,
                         long room, uint64_t quotes) {
    if (from >= to || room <= 0) return 0;
    uint64_t span = ((1ULL << (to - from)) - 1) << from;  // to - from < 64
    uint64_t inField = quotes & span;
    if (inField == 0 || inField == ((1ULL << from) | (1ULL << (to - 1)))) {
        if (inField != 0) {
            ++from;
            --to;
        }
        long n = std::min<long>(static_cast<long>(to) - static_cast<long>(from), room);
        if (n <= 0) return 0;
        if (from + 32 <= readable) {
            const __m128i* source = reinterpret_cast<const __m128i*>(line + from);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(source));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_loadu_si128(source + 1));
        } else {
            std::memcpy(out, line + from, static_cast<size_t>(n));
        }
        return n;
    }
    long n = 0;
    for (unsigned i = from; i < to && n < room; ++i)
        if (line[i] != '"') out[n++] = line[i];
    return n;
}

// The common case in one go: 64 bytes of the line from `start` (the line's
// start, or just after the directory's two fields) hold the date field's end,
// no zero byte and no quote left open. The commas that separate fields are
// those outside quotes: the running parity of the quotes before a comma
// tells. With a directory to fill, fields 1 and 2 are copied and *prefix is
// where field 3 begins. False when the line is not of that kind.
bool parseWindow(const char* line, unsigned length, unsigned start, char* directory, char* date,
                 unsigned* prefix, bool readPast) {
    alignas(16) char padded[64];
    line += start;
    length -= start;
    unsigned readable = readPast ? length + 64 : length;
    if (length < 64 && !readPast) {
        // Looked at through a copy padded with blanks, which are no marks;
        // the fields that a short line does not reach are empty.
        std::memcpy(padded, line, length);
        std::memset(padded + length, ' ', sizeof padded - length);
        line = padded;
        readable = sizeof padded;
    }
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i zero = _mm_setzero_si128();
    uint64_t quotes = 0, commas = 0, zeros = 0;
    for (int k = 0; k < 4; ++k) {
        __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16 * k));
        auto bits = [&](__m128i v) {
            return static_cast<uint64_t>(
                       static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, v))))
                   << (16 * k);
        };
        quotes |= bits(quote);
        commas |= bits(comma);
        zeros |= bits(zero);
    }
    if (length < 64) {
        // Bytes past the line's end are no marks.
        uint64_t valid = (1ULL << length) - 1;
        quotes &= valid;
        commas &= valid;
        zeros &= valid;
    }
    if (zeros != 0) return false;
    uint64_t inside = quotes;
    if (inside != 0)
        for (int shift = 1; shift < 64; shift <<= 1) inside ^= inside << shift;
    uint64_t separators = commas & ~inside;
    // Separators: with the directory, fields 1 [0, b0), 2 (b0, b1), ...,
    // 7 (b5, b6); without, fields 3 [0, b0), ..., 7 (b3, b4).
    const int needed = directory ? 7 : 5;
    unsigned bounds[7];
    for (int k = 0; k < needed; ++k) {
        if (separators == 0) {
            if (length >= 64) return false;  // the date field goes on
            bounds[k] = length;
            continue;
        }
        bounds[k] = static_cast<unsigned>(__builtin_ctzll(separators));
        separators &= separators - 1;
    }
    if (directory) {
        char joined[64];
        long n = copyUnquoted(joined, line, readable, 0, bounds[0], 24, quotes);
        n += copyUnquoted(joined + n, line, readable, bounds[0] + 1, bounds[1], 24 - n, quotes);
        joined[n] = 0;
        std::memcpy(directory, joined, 25);
        *prefix = bounds[1] < length ? bounds[1] + 1 : 0;
    }
    char day[48];
    long n =
        copyUnquoted(day, line, readable, bounds[needed - 2] + 1, bounds[needed - 1], 6, quotes);
    day[n] = 0;
    std::memcpy(date, day, 7);
    return true;
}
#endif

}  // namespace

void parseDirectoryAndDate(const char* line, unsigned length, char* directory, char* date,
                           unsigned* prefix, bool readPast) {
    unsigned ignored;
    if (!prefix) prefix = &ignored;
    *prefix = 0;
    (void)readPast;  // only the wide path reads past the line
#ifdef PELDRA_SSE2
    if (parseWindow(line, length, 0, directory, date, prefix, readPast)) return;
#endif
    const char* at = line;
    const char* end = line + length;
    scanField(at, end, directory, 25);
    size_t used = std::strlen(directory);
    scanField(at, end, directory + used, static_cast<int>(25 - used));
    for (int i = 0; i < 4; ++i) scanField(at, end, nullptr, 0);
    scanField(at, end, date, 7);
}

#ifdef PELDRA_SSE2
namespace {

// The date after the directory's fields when fields 3 to 7 and the comma
// after the date lie in the 32 bytes from `start`, which may be read: the
// usual line, in half the work of parseWindow.
bool parseShortWindow(const char* line, unsigned length, unsigned start, char* date) {
    if (length < start + 32) return false;
    const char* at = line + start;
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    auto bits = [&](__m128i v) {
        return static_cast<uint32_t>(
                   static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, v)))) |
               static_cast<uint32_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, v))))
                   << 16;
    };
    uint32_t quotes = bits(_mm_set1_epi8('"'));
    uint32_t commas = bits(_mm_set1_epi8(','));
    uint32_t zeros = bits(_mm_setzero_si128());
    uint32_t inside = quotes;
    if (inside != 0)
        for (int shift = 1; shift < 32; shift <<= 1) inside ^= inside << shift;
    uint32_t separators = commas & ~inside;
    unsigned bounds[5];
    for (int k = 0; k < 5; ++k) {
        if (separators == 0) return false;
        bounds[k] = static_cast<unsigned>(__builtin_ctz(separators));
        separators &= separators - 1;
    }
    // No zero byte before the date's end: the line goes on past it.
    if (zeros & ((2u << bounds[4]) - 1)) return false;
    unsigned from = bounds[3] + 1, to = bounds[4];
    if (to - from == 6 && (quotes & (0x3Fu << from)) == 0) {
        std::memcpy(date, at + from, 6);  // the usual YYMMDD
        date[6] = 0;
        return true;
    }
    long n = 0;
    for (unsigned i = from; i < to && n < 6; ++i)
        if (at[i] != '"') date[n++] = at[i];
    date[n] = 0;
    return true;
}

}  // namespace
#endif

void parseDateAfter(const char* line, unsigned length, unsigned prefix, char* date, bool readPast) {
    (void)readPast;  // only the wide path reads past the line
#ifdef PELDRA_SSE2
    if (parseShortWindow(line, length, prefix, date)) return;
    if (parseWindow(line, length, prefix, nullptr, date, nullptr, readPast)) return;
#endif
    const char* at = line + prefix;
    const char* end = line + length;
    for (int i = 0; i < 4; ++i) scanField(at, end, nullptr, 0);
    scanField(at, end, date, 7);
}
