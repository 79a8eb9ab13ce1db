// The choice of the character set a catalogue is shown in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/charset.h"
#include "files/scratch_dir.h"
#include "frame/locations.h"
#include "platform/faults.h"

namespace {

// Checks the two pure steps apart from any file: turning the option's text into a choice, then
// turning the choice and three facts about locale and bytes into a character set.
TEST(CatalogueCharset, TheOptionAndTheRule) {
    struct Option {
        const char* text;
        bool valid;
        CharsetChoice choice;
    } options[] = {
        {"auto", true, CharsetChoice::Auto},    {"AUTO", true, CharsetChoice::Auto},
        {"utf-8", true, CharsetChoice::Utf8},   {"UTF8", true, CharsetChoice::Utf8},
        {"cp437", true, CharsetChoice::Cp437},  {"437", true, CharsetChoice::Cp437},
        {"latin1", false, CharsetChoice::Auto}, {"", false, CharsetChoice::Auto},
    };
    for (const Option& o : options) {
        // Starts at Auto, which the refused rows also expect, so a refused text must not leave
        // another choice behind.
        CharsetChoice choice = CharsetChoice::Auto;
        EXPECT_EQ(parseCharsetChoice(o.text, &choice), o.valid) << o.text;
        EXPECT_EQ(choice, o.choice) << o.text;
    }
    using C = CharsetChoice;
    // Auto gives UTF-8 only in the first row; the next three each flip one fact (no high byte,
    // malformed, other locale) and fall to code page 437. The last two show a named choice winning
    // over facts that point the other way.
    struct Rule {
        C choice;
        bool localeUtf8, sawHigh, malformed;
        Charset result;
    } rules[] = {
        {C::Auto, true, true, false, Charset::Utf8}, {C::Auto, true, false, false, Charset::Cp437},
        {C::Auto, true, true, true, Charset::Cp437}, {C::Auto, false, true, false, Charset::Cp437},
        {C::Utf8, false, true, true, Charset::Utf8}, {C::Cp437, true, true, false, Charset::Cp437},
    };
    for (const Rule& r : rules)
        EXPECT_EQ(chooseCharset(r.choice, r.localeUtf8, r.sawHigh, r.malformed), r.result);
}

// The decision reads the head of the file and pieces spread over the rest.
TEST(CatalogueCharset, DecidedFromTheCataloguesBytes) {
    const char* before = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the text getenv returned; later the pointer is only
    // compared with null.
    std::string saved = before ? before : "";
    ScratchDir dir;
    const std::string ascii = "GAMES/,CARDS,SOLITR.ZIP,,1,B,920314,x\r\n";
    const std::string utf8 = "MUSIK/,\xC3\x84RZTE,caf\xC3\xA9.mp3,,1,F,240101,na\xC3\xAFve\n";
    // 0x82 is a UTF-8 continuation byte with no lead byte before it, so this line is malformed as
    // UTF-8.
    const std::string cp437 = "GAMES/,,CAF\x82.ZIP,,1,B,920314,x\r\n";
    // Repeats whole lines until the size is reached, so no character is split at the end: the
    // 39-byte ascii line asked for 100 bytes gives 117.
    auto times = [](const std::string& line, size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += line;
        return text;
    };
    struct Case {
        const char* name;
        const char* locale;
        CharsetChoice choice;
        std::string catalogue;
        Charset result;
    } cases[] = {
        // clang-format off
        {"utf-8 in a utf-8 locale", "C.UTF-8", CharsetChoice::Auto, ascii + utf8, Charset::Utf8},
        {"ascii only", "C.UTF-8", CharsetChoice::Auto, ascii, Charset::Cp437},
        {"code page 437", "C.UTF-8", CharsetChoice::Auto, utf8 + cp437, Charset::Cp437},
        {"utf-8 in the C locale", "C", CharsetChoice::Auto, utf8, Charset::Cp437},
        {"utf-8 asked for", "C", CharsetChoice::Utf8, cp437, Charset::Utf8},
        {"utf-8 past the head, where a piece looks", "C.UTF-8", CharsetChoice::Auto, times(ascii, sampleHead + 1000) + times(utf8, 4 << 20), Charset::Utf8},
        {"a fault past the head, where a piece looks", "C.UTF-8", CharsetChoice::Auto, utf8 + times(ascii, sampleHead) + times(cp437, 4 << 20), Charset::Cp437},
        // clang-format on
    };
    for (const Case& c : cases) {
        // LC_ALL outranks LC_CTYPE and LANG, so the locale of whoever runs the tests has no
        // effect.
        setenv("LC_ALL", c.locale, 1);
        dir.write("cat.txt", c.catalogue);
        std::strcpy(dataFilePath, dir.dos("cat.txt").c_str());
        charsetChoice = c.choice;
        // Preset to the opposite of the expected result, so a decision that leaves the variable
        // alone fails.
        catalogueCharset = Charset::Utf8 == c.result ? Charset::Cp437 : Charset::Utf8;
        decideCatalogueCharset();
        EXPECT_EQ(catalogueCharset, c.result) << c.name;
    }
    // A sample that cannot be read leaves code page 437; the reads that
    // follow report the error.
    setenv("LC_ALL", "C.UTF-8", 1);
    dir.write("cat.txt", utf8);
    charsetChoice = CharsetChoice::Auto;
    // Readable, this catalogue would be decided as UTF-8 in this locale; the first read is made to
    // fail instead.
    platform::faults::arm(platform::faults::Kind::Read, 1, 21);
    decideCatalogueCharset();
    platform::faults::clear();
    EXPECT_EQ(catalogueCharset, Charset::Cp437);
    catalogueCharset = Charset::Cp437;
    // Tests the pointer, not the saved text, since an unset and an empty LC_ALL both save as
    // empty.
    if (before)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

}  // namespace
