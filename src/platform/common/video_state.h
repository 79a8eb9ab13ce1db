// Video memory and the video BIOS over it, shared by both backends. The
// backends configure it (the terminal from its size, the headless backend
// from a scripted adapter) and answer platform::videoBios through bios().
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/video_bios.h"

namespace platform::video {

// What the video BIOS answers during detection, and the size of the cells.
struct Config {
    bool displayCombination = true;
    uint8_t displayCode = videobios::displayVgaColor;
    bool egaInformation = true;
    uint8_t egaMonitor = 0;
    uint8_t egaMemory = 3;
    uint8_t egaSwitches = 9;
    uint8_t mode = videobios::colorTextMode;
    int columns = 80;
    int rows = 25;
    uint8_t startAttribute = 0x07;
};

// A character a cell shows in place of its byte (platform::setCellText).
struct CellText {
    uint16_t value = 0;  // the cell's value when it was set
    CellPart part = CellPart::None;
    uint8_t count = 0;
    uint32_t serial = 0;  // new for every character set: tells the presenter it changed
    char32_t chars[1 + cellMarks] = {};
};

struct State {
    Config config;
    int rows = 25;
    int columns = 80;
    std::vector<uint16_t> cells;  // rows * columns
    // Beside the cells once a character has been set in one (empty until
    // then); moved with the cells by the scrolls and the resize.
    std::vector<CellText> texts;
    uint32_t lastSerial = 0;
    int cursorRow = 0;  // 0-based, as the BIOS counts
    int cursorColumn = 0;
    uint16_t cursorShape = videobios::startingCursorShape;  // cursorHidden hides it
    long biosCalls = 0;
    bool configured = false;
};

State& state();
// Blank cells in the start attribute, cursor at the top left, visible.
void configure(const Config& config);
// Changes the size, keeping what fits of the old content at the top left.
void resize(int rows, int columns);
// The video BIOS itself.
void bios(VideoRegs& regs);
// How the cell at (0-based) shows: as its byte (None) unless it still holds
// the value its character was set with; a Wide cell whose RightHalf is not
// beside it (or a RightHalf without its Wide cell) shows as its byte.
CellPart shownPart(const State& s, size_t at);

}  // namespace platform::video
