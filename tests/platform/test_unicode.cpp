// What the C library's tables say of characters, whatever the user's locale.
#include <gtest/gtest.h>

#include "platform/unicode.h"

namespace {

// Folding goes further than lowercasing: 'ſ' and 'ς' are lowercase already, yet they must come out
// as 's' and 'σ'. Characters without case come back unchanged.
TEST(Unicode, CellsAndCaseFromTheLibrarysTables) {
    struct Case {
        char32_t c;
        int width;
        char32_t folded;
    } cases[] = {
        {U'A', 1, U'a'},
        {U'z', 1, U'z'},
        {U'É', 1, U'é'},
        {U'é', 1, U'é'},
        {U'Ä', 1, U'ä'},
        {U'ſ', 1, U's'},
        {U'Σ', 1, U'σ'},
        {U'ς', 1, U'σ'},
        {U'日', 2, U'日'},
        {U'\u0301', 0, U'\u0301'},
        {U'1', 1, U'1'},
        {U'\u0085', -1, U'\u0085'},
        {U'\u001B', -1, U'\u001B'},
    };
    for (const Case& c : cases) {
        // A combining mark takes 0 cells and a control character gives -1; the cast prints a
        // failing character as its number.
        EXPECT_EQ(platform::cellWidth(c.c), c.width) << static_cast<unsigned>(c.c);
        EXPECT_EQ(platform::foldCase(c.c), c.folded) << static_cast<unsigned>(c.c);
    }
}

}  // namespace
