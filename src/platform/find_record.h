// The DOS directory-search record and its attribute bits: what a file
// search hands back. A leaf, so that the file services and the index can
// name the record without the rest of the platform.
#pragma once

#include <cstdint>

// Directory-search record, laid out as the DOS disk transfer area (43 bytes).
#pragma pack(push, 1)
struct FindRecord {
    uint8_t reserved[21];  // search state, owned by the layer between calls
    uint8_t attribute;     // 1 read-only, 2 hidden, 4 system, 16 directory
    uint16_t time;         // DOS packed time of the local modification time
    uint16_t date;         // DOS packed date
    uint32_t size;         // bytes
    char name[13];         // first 12 bytes of the entry's name, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(FindRecord) == 43, "FindRecord must keep the DOS layout");

namespace platform {

// Attribute bits.
constexpr uint8_t attrReadOnly = 1;
constexpr uint8_t attrHidden = 2;
constexpr uint8_t attrSystem = 4;
constexpr uint8_t attrDirectory = 16;

// Access modes of an open.
constexpr uint8_t accessRead = 0;
constexpr uint8_t accessWrite = 1;
constexpr uint8_t accessReadWrite = 2;

// The search mask that finds every kind of entry (17h).
constexpr uint8_t searchAttributes = attrReadOnly | attrHidden | attrSystem | attrDirectory;

}  // namespace platform
