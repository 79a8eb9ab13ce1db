#include "ui/findtext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/index.h"
#include "files/utf8.h"
#include "platform/unicode.h"
#include "text/ascii.h"

namespace {

// The longest text compared: fields and prompts are all shorter.
constexpr size_t mostUnits = 256;

// A text for the comparison in UTF-8, folded once: its units, and the same
// as bytes when every unit is ASCII (a field of ASCII only can hold no
// other).
struct FoldedText {
    char32_t units[mostUnits];
    size_t length = 0;
    bool ascii = true;
    char bytes[mostUnits + 1] = {};
};

void fold(const char* text, FoldedText* folded) {
    folded->length = foldUtf8(text, folded->units, mostUnits);
    folded->ascii = true;
    for (size_t i = 0; i < folded->length; ++i) {
        if (folded->units[i] >= 0x80) folded->ascii = false;
        folded->bytes[i] = static_cast<char>(folded->units[i]);
    }
    folded->bytes[folded->ascii ? folded->length : 0] = 0;
}

// The text compared last, folded: a search compares one text with many
// fields.
const FoldedText& foldedOnce(const char* text) {
    static char key[mostUnits + 1] = {};
    static FoldedText folded;
    static bool made = false;
    if (!made || std::strncmp(key, text, sizeof key) != 0) {
        std::strncpy(key, text, sizeof key - 1);
        fold(text, &folded);
        made = true;
    }
    return folded;
}

bool holdsUtf8(const char* field, const char* text) {
    const FoldedText& needle = foldedOnce(text);
    if (needle.length == 0) return true;
    size_t n = 0;
    bool ascii = true;
    for (; field[n] && n < mostUnits; ++n)
        if (static_cast<unsigned char>(field[n]) >= 0x80) ascii = false;
    if (ascii) {
        if (!needle.ascii) return false;
        char lowered[mostUnits + 1];
        for (size_t i = 0; i < n; ++i) lowered[i] = asciiLower(field[i]);
        lowered[n] = 0;
        return std::strstr(lowered, needle.bytes) != nullptr;
    }
    char32_t units[mostUnits];
    size_t length = foldUtf8(field, units, mostUnits);
    return std::search(units, units + length, needle.units, needle.units + needle.length) !=
           units + length;
}

// Every character whose folding is not itself, with its folding, ordered
// by folding: made once, from the folding of every code point.
const std::vector<std::pair<char32_t, char32_t>>& foldedPairs() {
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> made;
        for (char32_t c = 0; c <= 0x10FFFF; ++c) {
            if (c == 0xD800) c = 0xE000;
            char32_t folded = platform::foldCase(c);
            if (folded != c) made.emplace_back(folded, c);
        }
        std::sort(made.begin(), made.end());
        return made;
    }();
    return pairs;
}

// What the prefilter can take of a character: all of its bytes (`whole`,
// in `bytes`: the same in every case, or a letter A-Z whose other case is
// its lower case, lowered), or else the bytes every case begins with
// (`begin`) and the bytes every case ends with (`end`).
struct Steady {
    bool whole;
    unsigned char bytes[4];
    size_t length;  // of bytes when whole, else of the beginning
    unsigned char end[4];
    size_t endLength;
};

// What is known of characters in the data file, for the file whose header
// is expectedHeader.
struct Known {
    char32_t c;
    WideIndexHeader file;
    bool mayHold;
};
std::vector<Known> known;

const Known* knownOf(char32_t c) {
    for (const Known& k : known)
        if (k.c == c && std::memcmp(&k.file, &expectedHeader, sizeof k.file) == 0) return &k;
    return nullptr;
}

// Finds out, in one read of the data file, which of the characters other
// than ASCII whose folding is that of a character of text the file holds.
void learnHeldCases(const char* text) {
    std::vector<char32_t> asked;
    const auto& pairs = foldedPairs();
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t left = std::strlen(text); left > 0;) {
        char32_t c = 0;
        int length = decodeUtf8(p, left, &c);
        if (length == 0) length = 1;
        char32_t folded = length > 1 || c < 0x80 ? platform::foldCase(c) : 0;
        auto range =
            std::equal_range(pairs.begin(), pairs.end(), std::pair{folded, char32_t{0}},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it)
            if (it->second >= 0x80 && !knownOf(it->second) &&
                std::find(asked.begin(), asked.end(), it->second) == asked.end())
                asked.push_back(it->second);
        p += length;
        left -= static_cast<size_t>(length);
    }
    if (asked.empty()) return;
    std::vector<HeldQuestion> questions(asked.size());
    for (size_t i = 0; i < asked.size(); ++i)
        questions[i].length = encodeUtf8(asked[i], questions[i].bytes);
    std::unique_ptr<bool[]> held(new bool[asked.size()]);
    dataFileMayHold(questions.data(), questions.size(), held.get());
    for (size_t i = 0; i < asked.size(); ++i) known.push_back({asked[i], expectedHeader, held[i]});
}

// Whether the catalogue may hold the character (learnHeldCases asked the
// data file); whatever was not asked may be there.
bool catalogueMayHold(char32_t c) {
    const Known* k = knownOf(c);
    return !k || k->mayHold;
}

// What the prefilter can take of c. With onlyHeld, the cases that the
// catalogue nowhere holds are left out (so that s, which ſ folds to, is a
// plain letter in a catalogue without ſ).
Steady steadyOf(char32_t c, bool onlyHeld) {
    Steady s{};
    char32_t folded = platform::foldCase(c);
    std::vector<char32_t> cases;
    if (platform::foldCase(folded) == folded) cases.push_back(folded);
    const auto& pairs = foldedPairs();
    auto range = std::equal_range(pairs.begin(), pairs.end(), std::pair{folded, char32_t{0}},
                                  [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = range.first; it != range.second; ++it)
        if (!onlyHeld || it->second < 0x80 || it->second == c || catalogueMayHold(it->second))
            cases.push_back(it->second);
    bool asciiPair = true;
    for (char32_t x : cases)
        if (x >= 0x80 || asciiLower(static_cast<char>(x)) != asciiLower(static_cast<char>(c)))
            asciiPair = false;
    if (cases.size() <= 1 || asciiPair) {
        s.whole = true;
        s.length = encodeUtf8(
            c < 0x80 ? static_cast<char32_t>(asciiLower(static_cast<char>(c))) : c, s.bytes);
        return s;
    }
    // The bytes all cases share at their start, and at their end.
    unsigned char first[4];
    size_t firstLength = encodeUtf8(cases[0], first);
    s.length = firstLength;
    s.endLength = firstLength;
    for (size_t i = 1; i < cases.size(); ++i) {
        unsigned char other[4];
        size_t otherLength = encodeUtf8(cases[i], other);
        size_t k = 0;
        while (k < s.length && k < otherLength && first[k] == other[k]) ++k;
        s.length = k;
        k = 0;
        while (k < s.endLength && k < otherLength &&
               first[firstLength - 1 - k] == other[otherLength - 1 - k])
            ++k;
        s.endLength = k;
    }
    std::memcpy(s.bytes, first, s.length);
    std::memcpy(s.end, first + firstLength - s.endLength, s.endLength);
    return s;
}

}  // namespace

size_t foldUtf8(const char* text, char32_t* units, size_t most) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    size_t n = 0;
    while (left > 0 && n < most) {
        char32_t c = 0;
        int length = decodeUtf8(p, left, &c);
        if (length == 0) {
            units[n++] = malformedUnit + *p;
            length = 1;
        } else {
            units[n++] = c < 0x80 ? static_cast<char32_t>(asciiLower(static_cast<char>(c)))
                                  : platform::foldCase(c);
        }
        p += length;
        left -= static_cast<size_t>(length);
    }
    return n;
}

bool fieldHolds(const char* field, const char* text) {
    if (catalogueCharset == Charset::Utf8) return holdsUtf8(field, text);
    char lowered[mostUnits + 1];
    size_t n = 0;
    for (; field[n] && n < mostUnits; ++n) lowered[n] = asciiLower(field[n]);
    lowered[n] = 0;
    return std::strstr(lowered, text) != nullptr;
}

namespace {

// The longest run of steadyBytes, looked for with or without the cases the
// catalogue does not hold; whether a character's cases cut it.
size_t steadyRun(const char* text, size_t n, bool onlyHeld, char* best, bool* cut);

}  // namespace

void steadyBytes(const char* text, char* run, size_t size) {
    size_t n = std::strlen(text);
    if (catalogueCharset != Charset::Utf8) {
        if (n > size - 1) n = size - 1;
        std::memcpy(run, text, n);
        run[n] = 0;
        return;
    }
    char best[mostUnits + 4] = {};
    bool cut = false;
    size_t bestLength = steadyRun(text, n, false, best, &cut);
    // A run too short to filter by, cut by the cases of some character
    // (k, i, s have cases outside ASCII): those cases are looked for in the
    // data file once, and those it does not hold cut nothing.
    if (cut && bestLength < 3 && bestLength < n) {
        learnHeldCases(text);
        bestLength = steadyRun(text, n, true, best, &cut);
    }
    if (bestLength > size - 1) bestLength = size - 1;
    std::memcpy(run, best, bestLength);
    run[bestLength] = 0;
}

namespace {

size_t steadyRun(const char* text, size_t n, bool onlyHeld, char* best, bool* cut) {
    // The runs between the characters that break them; the longest is kept.
    char current[mostUnits + 4] = {};
    size_t bestLength = 0, currentLength = 0;
    *cut = false;
    auto add = [&](const unsigned char* bytes, size_t length) {
        for (size_t i = 0; i < length && currentLength < mostUnits; ++i)
            current[currentLength++] = static_cast<char>(bytes[i]);
    };
    auto keep = [&] {
        if (currentLength > bestLength) {
            std::memcpy(best, current, currentLength);
            bestLength = currentLength;
        }
        currentLength = 0;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    for (size_t left = n; left > 0;) {
        char32_t c = 0;
        int length = decodeUtf8(p, left, &c);
        if (length == 0) {
            add(p, 1);
            length = 1;
        } else {
            Steady s = steadyOf(c, onlyHeld);
            add(s.bytes, s.length);
            if (!s.whole) {
                *cut = true;
                keep();
                add(s.end, s.endLength);
            }
        }
        p += length;
        left -= static_cast<size_t>(length);
    }
    keep();
    return bestLength;
}

}  // namespace

int otherCaseStarts(const char* text, char (*starts)[2], int most) {
    if (catalogueCharset != Charset::Utf8) return -1;
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80) return -1;
    const auto& pairs = foldedPairs();
    int n = 0;
    for (const char* c = text; *c; ++c) {
        char32_t folded = platform::foldCase(static_cast<unsigned char>(asciiLower(*c)));
        auto range =
            std::equal_range(pairs.begin(), pairs.end(), std::pair{folded, char32_t{0}},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second < 0x80) continue;
            unsigned char bytes[4];
            encodeUtf8(it->second, bytes);
            char first = static_cast<char>(bytes[0]), second = static_cast<char>(bytes[1]);
            bool seen = false;
            for (int j = 0; j < n; ++j)
                if (starts[j][0] == first && starts[j][1] == second) seen = true;
            if (seen) continue;
            if (n == most) return -1;
            starts[n][0] = first;
            starts[n][1] = second;
            ++n;
        }
    }
    return n;
}

void forgetHeldCases() {
    known.clear();
}
