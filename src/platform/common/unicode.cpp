// Unicode character properties from the C library's C.UTF-8 locale, used
// through locale objects so that the process's own locale stays as it is.
#include "platform/unicode.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>
#include <wchar.h>
#include <wctype.h>

#include "platform/common/terminal_map.h"

namespace platform {

namespace {

// The C library's UTF-8 locale, made once; null where it has none.
locale_t utf8Locale() {
    static locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return made;
}

bool namesUtf8(const char* codeset) {
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

}  // namespace

bool localeIsUtf8() {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (!user) return false;
    bool utf8 = namesUtf8(nl_langinfo_l(CODESET, user));
    freelocale(user);
    return utf8;
}

int cellWidth(char32_t c) {
    locale_t utf8 = utf8Locale();
    if (!utf8) return c >= 0x20 && c < 0x7F ? 1 : -1;
    // wcwidth has no form that takes a locale: the thread's locale is
    // switched around the call.
    locale_t before = uselocale(utf8);
    int width = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return width;
}

char32_t foldCase(char32_t c) {
    locale_t utf8 = utf8Locale();
    if (!utf8) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    auto wide = static_cast<wint_t>(c);
    return static_cast<char32_t>(towlower_l(towupper_l(wide, utf8), utf8));
}

bool sentAsItself(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    if (c < 0x7F) return true;
    switch (c) {
        case 0x061C:
        case 0x200E:
        case 0x200F:
        case 0x2028:
        case 0x2029:
            return false;
        default:
            break;
    }
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return false;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    return cellWidth(c) >= 0;
}

int cp437ByteOf(char32_t c) {
    return termmap::unicodeToCp437(c);
}

}  // namespace platform
