// What the C library knows of Unicode characters, for showing and comparing
// a catalogue written in UTF-8: the cells a character takes on a terminal
// and its simple case folding. The tables are the C library's own (its
// C.UTF-8 locale), whatever the user's locale is.
#pragma once

namespace platform {

// Whether the user's locale (LC_ALL, else LC_CTYPE, else LANG) has UTF-8 as
// its character set. The program's own locale is not changed.
bool localeIsUtf8();
// The terminal cells the character takes: 1, 2 for a wide one, 0 for a
// combining mark; -1 for one that is not printable (a control, a character
// not assigned).
int cellWidth(char32_t c);
// The character a case-blind comparison takes for c: the lower case of its
// upper case (so that 'É' and 'é', and 'ſ' and 's', meet); c itself when it
// has no case.
char32_t foldCase(char32_t c);
// Whether the character may be sent to a terminal as it is: false for the
// C0 and C1 controls and DEL, the line and paragraph separators (U+2028,
// U+2029), the bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) and every character that is not printable.
bool sentAsItself(char32_t c);
// The code page 437 byte that shows the character on the screen (U+0020 to
// U+007E: the byte itself), or -1 when none does.
int cp437ByteOf(char32_t c);

}  // namespace platform
