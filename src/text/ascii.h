// Case in plain ASCII: only the letters a-z and A-Z change; every other
// byte, code page 437 letters included, stays as it is. Pure text helpers,
// with no locale and no C library call, for every layer.
#pragma once

#include <string_view>

constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether two texts are the same but for the case of A-Z.
constexpr bool asciiSameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}
