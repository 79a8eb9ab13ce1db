// The program's title, shown on the top status line and by --version. Its
// version number is the project version in CMakeLists.txt.
#pragma once

#ifndef PELDRA_VERSION
#error "PELDRA_VERSION is defined by CMakeLists.txt from the project version"
#endif

inline constexpr char programTitle[] = "PELDRA " PELDRA_VERSION;
