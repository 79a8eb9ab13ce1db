// The colour configuration: seven screen elements with a colour pair each,
// held in one 22-byte record that is also the configuration file.
#pragma once

#include <cstdint>

struct ScreenWindow;

enum ScreenElement {
    TopStatusLine = 0,
    ListHeadings = 1,
    ListHighlight = 2,
    ListText = 3,
    HelpText = 4,
    FunctionKeyLegend = 5,
    MessagesAndPrompts = 6,
    screenElementCount = 7
};

// The record; colors[e][0] is the foreground, colors[e][1] the background.
// Colour bytes from a file are taken as they are.
#pragma pack(push, 1)
struct ColorConfig {
    char signature[8];  // configSignature
    uint8_t colors[screenElementCount][2];
};
#pragma pack(pop)
static_assert(sizeof(ColorConfig) == 22);

// The first 8 bytes of a configuration file, and of the older format that
// is recognised and not read.
constexpr char configSignature[8] = {'P', 'E', 'L', 'C', 'F', 'G', '0', '1'};
constexpr char outdatedConfigSignature[8] = {'P', 'E', 'L', 'C', 'F', 'G', '0', '0'};

// The one table of the elements, in ColorConfig order: the label the colour
// screen shows, the default colours, and the window the colours go to (null
// for ListHighlight, which colours the highlight of both list views).
struct ElementInfo {
    const char* label;
    uint8_t foreground;
    uint8_t background;
    ScreenWindow* window;
};
extern const ElementInfo screenElements[screenElementCount];

// The record as a fresh start has it: the signature and the defaults of
// screenElements.
ColorConfig defaultColorConfig();

// The one in-memory copy. Written by loadColorConfig and the colour screen.
extern ColorConfig colorConfig;

// Reads the configuration file; its failures print on standard output and
// end the program with exit code 1. No file: the defaults.
void loadColorConfig();
// Copies the colours into the windows and the list highlights, hides the
// cursor and blanks every window but the help window.
void applyColors();
// After the terminal changed size (the windows are already fitted to it):
// both lists kept in their windows, the screen blanked, screenResized
// cleared. The caller redraws its whole screen.
void fitToTerminal();
// Writes colorConfig into its file; statusCode status::configFileCreated when
// the file was made.
void saveColorConfig();
