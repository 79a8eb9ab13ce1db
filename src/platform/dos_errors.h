// The DOS error numbers the file services report and the program shows.
// Each is written here once: the platform layer returns them and the frame's
// status codes (frame/status.h) take their names from them.
#pragma once

#include <cstdint>

namespace dos {
constexpr uint16_t fileNotFound = 2;
constexpr uint16_t pathNotFound = 3;
constexpr uint16_t tooManyOpenFiles = 4;
constexpr uint16_t accessDenied = 5;
constexpr uint16_t invalidHandle = 6;
constexpr uint16_t insufficientMemory = 8;
constexpr uint16_t invalidAccessCode = 12;
constexpr uint16_t noMoreFiles = 18;
constexpr uint16_t deviceNotReady = 21;  // drive not ready
constexpr uint16_t generalFailure = 31;
constexpr uint16_t fileExists = 80;
}  // namespace dos
