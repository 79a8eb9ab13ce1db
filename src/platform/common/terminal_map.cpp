#include "platform/common/terminal_map.h"

#include <array>

#include "platform/unicode.h"

namespace platform::termmap {

namespace {

// ---------------------------------------------------------------------------
// Code page 437: bytes 0-31 and 127 as the PC shows them, 128-255.

// clang-format off

constexpr std::array<char32_t, 32> lowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t house = U'\u2302';

constexpr std::array<char32_t, 128> highGlyphs = {
    // 80
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// ASCII stand-ins for bytes 0-31 and 128-255 (127, the house, is '^').
constexpr char lowFallback[] =
    " @@*****#o#*****"   // 00 ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    "><|!PS_|^v><L-^v";  // 10 ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
static_assert(sizeof(lowFallback) == 32 + 1);

// The backslash in ?\? keeps two question marks from starting a trigraph in a language mode that
// still replaces them. It is an escape for one character, so the table still has one entry per
// byte.
constexpr char highFallback[] =
    "CueaaaaceeeiiiAA"   // 80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"   // 90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--?\?!<>"  // A0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    "###|++++++|+++++"   // B0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++-++"   // C0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"   // D0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "asGpSsutF??d?fe?"   // E0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><?\?/~o..vn2# "; // F0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ nbsp
static_assert(sizeof(highFallback) == 128 + 1);
// clang-format on

}  // namespace

char32_t cp437ToUnicode(uint8_t byte) {
    if (byte < 32) return lowGlyphs[byte];
    if (byte == 127) return house;
    if (byte < 128) return byte;
    return highGlyphs[byte - 128];
}

int unicodeToCp437(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<int>(codePoint);
    // Starts at 1 because byte 0 also shows a space, already answered as 0x20. Byte 127 is tried:
    // U+2302 gives 127, while U+007F matches nothing and gives -1.
    for (int b = 1; b < 256; ++b)
        if ((b < 0x20 || b >= 0x7F) && cp437ToUnicode(static_cast<uint8_t>(b)) == codePoint)
            return b;
    return -1;
}

char asciiFallback(uint8_t byte) {
    if (byte >= 32 && byte < 127) return static_cast<char>(byte);
    if (byte == 127) return '^';
    if (byte < 32) return lowFallback[byte];
    return highFallback[byte - 128];
}

CellGlyphs characterGlyphs(const char32_t* chars, int count, bool wide, bool unicode) {
    CellGlyphs g;
    g.count = 1;
    char32_t c = count > 0 ? chars[0] : U' ';
    // Has to come before the sentAsItself test, which refuses these codes and would make them
    // placeholders. Code 1 becomes U+263A, or '@' without Unicode.
    if (c < 0x20 || c == 0x7F) {
        auto byte = static_cast<uint8_t>(c);
        g.chars[0] = unicode ? cp437ToUnicode(byte) : static_cast<char32_t>(asciiFallback(byte));
        return g;
    }
    // Zero width here means a combining mark in first place, with no base character to sit on.
    if (!platform::sentAsItself(c) || platform::cellWidth(c) == 0) {
        g.chars[0] = unicode ? U'\uFFFD' : U'?';
        return g;
    }
    if (!unicode) {
        g.chars[0] = c < 0x7F ? c : U'?';
        return g;
    }
    if (wide != (platform::cellWidth(c) == 2)) {
        g.chars[0] = U'\uFFFD';  // the cells it was given are not the cells it takes
        return g;
    }
    g.chars[0] = c;
    g.cells = wide ? 2 : 1;
    // Looks at no more than two entries after the base, so count stays within chars[3]; a refused
    // entry is skipped.
    for (int i = 1; i < count && i < 3; ++i)
        if (platform::sentAsItself(chars[i]) && platform::cellWidth(chars[i]) == 0)
            g.chars[g.count++] = chars[i];
    return g;
}

// The palettes differ by exchanging bits 0 and 2 (blue and red), and bit 3, brightness, passes
// through: PC 12 gives ansi[4] | 8 = 9.
int pcToAnsiColor(int pcColor) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ansi[pcColor & 7] | (pcColor & 8);
}

// Attribute 0x1E, yellow on blue, gives 11 on 4 on the Full path, and 3 on 4 with bold on the
// Eight path.
CellColors cellColors(uint8_t attribute, ColorPath path) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    if (path == ColorPath::Full) {
        int fg = foreground == 0 && background == 0 ? 8 : pcToAnsiColor(foreground);
        return {fg, pcToAnsiColor(background), false};
    }
    // Bold brightens the foreground only, so a bright background loses its bit 3: 0x9F gets
    // background 4, as 0x1F does.
    int fg = foreground == 0 && background == 0 ? 7 : pcToAnsiColor(foreground & 7);
    return {fg, pcToAnsiColor(background & 7), (foreground & 8) != 0};
}

ColorPath chooseColorPath(int colours, int pairs, const std::array<bool, 256>& used) {
    if (colours < 8 || pairs < 2) return ColorPath::Mono;
    if (colours < 16) return ColorPath::Eight;
    std::array<bool, 256> pair{};
    int needed = 0;
    for (int a = 0; a < 256; ++a) {
        if (!used[a]) continue;
        CellColors c = cellColors(static_cast<uint8_t>(a), ColorPath::Full);
        // Both colours are 0-15 on the Full path, so the index stays below 256.
        bool& seen = pair[c.foreground * 16 + c.background];
        if (!seen) ++needed;
        seen = true;
    }
    // Attributes 0x00 and 0x08 both give 8 on 0 and share a pair, so even a screen using all 256
    // attributes needs 255, which just fits 256 pairs.
    return needed <= pairs - 1 ? ColorPath::Full : ColorPath::Eight;
}

}  // namespace platform::termmap
