// Case in plain ASCII: only the letters a-z and A-Z change; every other
// byte, code page 437 letters included, stays as it is.
#pragma once

constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
