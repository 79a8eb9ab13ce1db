// The video BIOS by name: the function numbers that go in AH, the
// subfunctions, and the values its calls take and answer. The screen layer
// calls these functions and the platform answers them; both use these names.
#pragma once

#include <cstdint>

namespace videobios {

// Function numbers (AH) and what each takes and answers. Rows and columns
// are 0-based, as the BIOS counts.
constexpr uint8_t setCursorShape = 0x01;     // CX: the shape
constexpr uint8_t setCursorPosition = 0x02;  // DH: row, DL: column
constexpr uint8_t readCursor = 0x03;         // answers CX: shape, DH/DL: position
constexpr uint8_t scrollUp = 0x06;    // AL: lines (0 blanks), BH: fill attribute, CH/CL: top left,
constexpr uint8_t scrollDown = 0x07;  // DH/DL: bottom right
constexpr uint8_t readCell = 0x08;    // answers AL: character, AH: attribute at the cursor
constexpr uint8_t writeCell = 0x09;   // AL: character, BL: attribute, CX: count from the cursor
constexpr uint8_t readVideoState = 0x0F;      // answers AL: mode, AH: columns
constexpr uint8_t characterGenerator = 0x11;  // with AL = fontInformation
constexpr uint8_t alternateSelect = 0x12;     // with BL = egaInformation
constexpr uint8_t displayCombination = 0x1A;  // with AL = readCombination

// Subfunctions.
constexpr uint8_t fontInformation = 0x30;  // answers DL: rows - 1
constexpr uint8_t egaInformation = 0x10;   // answers BH: monitor, BL: memory, CL: switches
constexpr uint8_t readCombination = 0x00;  // answers AL = displayCombination when supported,
                                           // BL: the active display code

// Active display codes (BL of readCombination).
constexpr uint8_t displayCga = 0x02;
constexpr uint8_t displayEgaColor = 0x04;
constexpr uint8_t displayVgaColor = 0x08;
constexpr uint8_t displayMcgaMono = 0x0B;

// EGA information: BH and CX are loaded with these markers beforehand; an
// adapter that answers leaves switches below egaSwitchLimit, memory at most
// egaLargestMemory and a colour monitor as egaColorMonitor.
constexpr uint8_t egaMonitorMarker = 0xFF;
constexpr uint16_t egaSwitchesMarker = 0x00FF;
constexpr uint8_t egaSwitchLimit = 0x0C;
constexpr uint8_t egaLargestMemory = 3;
constexpr uint8_t egaColorMonitor = 0;

// The cursor shape: this bit set hides the cursor; the start and end scan
// lines are the rest. A visible cursor of scan lines 6 to 7 at first.
constexpr uint16_t cursorHidden = 0x2000;
constexpr uint16_t startingCursorShape = 0x0607;

// Video modes and where their text lies.
constexpr uint8_t colorTextMode = 3;
constexpr uint8_t monochromeTextMode = 7;
constexpr uint8_t firstGraphicsOnlyMode = 13;  // this mode and above: graphicsSegment
constexpr uint16_t monochromeSegment = 0xB000;
constexpr uint16_t colorSegment = 0xB800;
constexpr uint16_t graphicsSegment = 0xA000;

// A register from its high and low bytes, and its bytes.
constexpr uint16_t pack(uint8_t high, uint8_t low) {
    return static_cast<uint16_t>(high << 8 | low);
}
constexpr uint8_t high(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}
constexpr uint8_t low(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace videobios
