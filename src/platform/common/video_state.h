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

struct State {
    Config config;
    int rows = 25;
    int columns = 80;
    std::vector<uint16_t> cells;  // rows * columns
    int cursorRow = 0;            // 0-based, as the BIOS counts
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

}  // namespace platform::video
