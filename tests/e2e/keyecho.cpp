// Key echo for the terminal tests: shows each BIOS keystroke the terminal
// backend reads as four hex digits on row 1 and appends it to the file named
// by the first argument, one a line, until it reads 'q'.
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"
#include "platform/video_bios.h"

namespace {

void writeRow(uint16_t* cells, int columns, int row, const char* text) {
    uint16_t* line = cells + static_cast<long>(row - 1) * columns;
    for (int c = 0; c < columns; ++c) {
        unsigned char ch = *text ? static_cast<unsigned char>(*text++) : ' ';
        line[c] = static_cast<uint16_t>(0x0700 | ch);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: peldra_keyecho OUTPUT-FILE\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "a");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    platform::installBreakHandling();

    platform::VideoRegs regs;
    regs.ax = videobios::pack(videobios::readVideoState, 0);
    platform::videoBios(regs);
    int columns = regs.ax >> 8;
    writeRow(platform::videoMemory(videobios::colorSegment), columns, 2,
             "key echo: press q to end");

    for (;;) {
        uint16_t key = platform::readKeystroke();
        if (key == keys::Resize) {
            regs.ax = videobios::pack(videobios::readVideoState, 0);
            platform::videoBios(regs);
            columns = regs.ax >> 8;
            writeRow(platform::videoMemory(videobios::colorSegment), columns, 2,
                     "key echo: press q to end");
        }
        char text[8];
        std::snprintf(text, sizeof text, "%04x", key);
        writeRow(platform::videoMemory(videobios::colorSegment), columns, 1, text);
        std::fprintf(out, "%s\n", text);
        std::fflush(out);
        if (key == 0x0071) break;
    }
    std::fclose(out);
    return 0;
}
