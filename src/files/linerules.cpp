/*
 * Runs the scans over catalogue lines in one of several interchangeable forms picked at run time.
 * The choice sits in one shared byte: scanForm fills it on first use from the environment or the
 * CPU's abilities, and useScanForm overwrites it. The dispatching scans hand their arguments to
 * PELDRA_SCAN_CALL, while the plain versions at the end work byte by byte and set the answers the
 * others must match.
 */
#include "files/linerules.h"

#include <cstring>

#include "files/bytemasks.h"
#include "platform/platform.h"

// The rules over blocks, once per form.
#include "files/scanforms.inc"

namespace linerules {

namespace {

// Lies outside Form's values, 0 to 3, so it cannot be taken for a choice.
constexpr uint8_t unchosen = 0xFF;
uint8_t current = unchosen;  // a Form once the first scan chose it

// The fastest form this CPU runs.
Form fastest() {
    // Widest first, because the first available form wins.
    for (Form f : {Form::avx512, Form::avx2, Form::sse2})
        if (formAvailable(f)) return f;
    return Form::plain;
}

// PELDRA_SCAN's form when it names one this CPU runs, else the fastest.
Form chosenForm() {
    const char* asked = platform::environment("PELDRA_SCAN");
    // The match is exact, case included. Any other value, "auto" among them, or a form this CPU
    // lacks falls through to the fastest without an error.
    if (asked)
        for (Form f : {Form::plain, Form::sse2, Form::avx2, Form::avx512})
            if (std::strcmp(asked, formName(f)) == 0 && formAvailable(f)) return f;
    return fastest();
}

}  // namespace

const char* formName(Form form) {
    switch (form) {
        case Form::sse2:
            return "sse2";
        case Form::avx2:
            return "avx2";
        case Form::avx512:
            return "avx512";
        default:
            return "plain";
    }
}

bool formAvailable(Form form) {
    switch (form) {
        case Form::plain:
            return true;
        case Form::sse2:
#ifdef PELDRA_SCAN_SSE2
            return true;
#else
            return false;
#endif
        case Form::avx2:
#ifdef PELDRA_SCAN_AVX2
        {
            static const bool runs = __builtin_cpu_supports("avx2") &&
                                     __builtin_cpu_supports("popcnt") &&
                                     __builtin_cpu_supports("pclmul");
            return runs;
        }
#else
            return false;
#endif
        case Form::avx512:
#ifdef PELDRA_SCAN_AVX512
        {
            // Builds on the AVX2 test, so a build without AVX2 refuses this form too.
            static const bool runs =
                formAvailable(Form::avx2) && __builtin_cpu_supports("avx512f") &&
                __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                __builtin_cpu_supports("avx512vbmi2");
            return runs;
        }
#else
            return false;
#endif
    }
    return false;
}

Form scanForm() {
    if (current == unchosen) current = static_cast<uint8_t>(chosenForm());
    return static_cast<Form>(current);
}

// A call before the first scan settles the choice, and PELDRA_SCAN is then not consulted.
bool useScanForm(Form form) {
    if (!formAvailable(form)) return false;
    current = static_cast<uint8_t>(form);
    return true;
}

uint32_t nextLineStop(const char* data, uint32_t from, uint32_t end) {
    PELDRA_SCAN_CALL(nextLineStop(data, from, end));
}

void findFieldEnds(const char* line, uint32_t length, unsigned most, FieldEnds* ends) {
    PELDRA_SCAN_CALL(findFieldEnds(line, length, most, ends));
}

TextBlock scanTextBlock(const TextSamples& samples, const char* block) {
    PELDRA_SCAN_CALL(scanTextBlock(samples, block));
}

// ---------------------------------------------------------------------------
// The readable forms

uint32_t nextLineStopPlain(const char* data, uint32_t from, uint32_t end) {
    for (uint32_t at = from; at < end; ++at)
        if (stopsLineReader(data[at])) return at;
    return end;
}

void findFieldEndsPlain(const char* line, uint32_t length, unsigned most, FieldEnds* ends) {
    if (const void* zero = std::memchr(line, textEnd, length))
        length = static_cast<uint32_t>(static_cast<const char*>(zero) - line);
    ends->length = length;
    ends->count = 0;
    ends->quoted = false;
    bool inQuotes = false;
    // Stops at the last comma wanted, so later quotes leave quoted unset; most must not exceed
    // lineFields, the size of at. For a,"b,c",d and most 8 the ends are 1 and 7, since the comma
    // at 4 is quoted.
    for (uint32_t at = 0; at < length && ends->count < most; ++at) {
        char c = line[at];
        if (c == quote) {
            inQuotes = !inQuotes;
            ends->quoted = true;
        } else if (c == fieldSeparator && !inQuotes) {
            ends->at[ends->count++] = at;
        }
    }
}

TextBlock scanTextBlockPlain(const TextSamples& samples, const char* block) {
    TextBlock m = {};
    for (unsigned i = 0; i < 64; ++i) {
        bool candidate = true;
        for (int j = 0; j < samples.count; ++j) {
            char c = block[i + samples.offsets[j]];
            // Fold 0x20 turns 'Q' (0x51) into 'q' (0x71); fold 0 demands the exact byte.
            candidate = candidate && static_cast<char>(c | samples.folds[j]) == samples.bytes[j];
        }
        uint64_t bit = 1ULL << i;
        if (candidate) m.candidates |= bit;
        if (block[i] == lineFeed) m.lineFeeds |= bit;
        if (droppedFromText(block[i])) m.dropped |= bit;
        // Commas inside quotes are marked too, unlike in findFieldEndsPlain.
        if (block[i] == fieldSeparator) m.commas |= bit;
    }
    return m;
}

}  // namespace linerules
