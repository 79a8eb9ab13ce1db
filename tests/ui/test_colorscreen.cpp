// The colour modification screen on the headless backend: its layout, the
// keys and their limits, and how it ends (discard, keep, keep and save).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>

#include "frame/locations.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/scenario.h"

namespace fs = std::filesystem;
namespace headless = platform::headless;
using scenario::KeySeq;
using scenario::operator+;
using scenario::Outcome;
using scenario::repeated;
using scenario::returned;
using scenario::waitedForKey;

namespace {

// Tests queue keys, run the colour screen on the headless backend, then compare the display, the
// colour configuration, the windows and the file on disk. A run that uses up its keys ends as
// waitedForKey, with the screen still open to look at; one that a key closes ends as returned,
// with its effects in place. The screen works on globals, so the fixture restores the
// configuration and its path and zeroes the chosen element and the status around each test.
constexpr uint8_t whiteOnBlack = 0x0F;

class ColorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        savedConfig_ = colorConfig;
        // The copy is 80 bytes in both directions, so savedPath_ must not be longer than
        // configFilePath.
        std::memcpy(savedPath_, configFilePath, sizeof savedPath_);
        colorElementIndex = 0;
        statusCode = 0;
        headless::reset();
        detectDisplay();
        fitWindows(screenRows);
        applyColors();
        directory_ = fs::temp_directory_path() /
                     ("peldra-colorscreen-" + std::to_string(std::random_device()()));
        fs::create_directories(directory_);
        std::string path = (directory_ / "PELDRA.CON").string();
        // Strictly less leaves room for the terminating null that strcpy writes. On failure SetUp
        // returns before the copy and the test body is skipped, but TearDown still runs.
        ASSERT_LT(path.size(), sizeof configFilePath);
        std::strcpy(configFilePath, path.c_str());
    }
    void TearDown() override {
        colorConfig = savedConfig_;
        std::memcpy(configFilePath, savedPath_, sizeof savedPath_);
        colorElementIndex = 0;
        statusCode = 0;
        // With an error code remove_all does not throw, so a directory that can't be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    // Runs the screen with the keys queued and tells how it ended.
    static Outcome runScreen(std::initializer_list<uint16_t> keys) {
        // These keys go behind those already queued, which lets KeysAndLimits queue a case first
        // and pass only F1 here.
        headless::pushKeys(keys);
        return scenario::outcomeOf([] { runColorScreen(); });
    }

    // A file that can't be opened gives an empty string, so the size check and comparisons in
    // F2KeepsAndSaves fail.
    std::string configFile() const {
        std::ifstream in(directory_ / "PELDRA.CON", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::string configBytes() {
        return std::string(reinterpret_cast<const char*>(&colorConfig), sizeof colorConfig);
    }
    // The defaults, with one element's pair replaced.
    static ColorConfig defaultsWith(int element, uint8_t foreground, uint8_t background) {
        // Starting from the current configuration keeps the bytes outside the colours equal, so a
        // memcmp of the whole structure tells only of colours.
        ColorConfig expected = colorConfig;
        for (int i = 0; i < screenElementCount; ++i) {
            expected.colors[i][0] = screenElements[i].foreground;
            expected.colors[i][1] = screenElements[i].background;
        }
        // Must follow the loop, which would put the default pair back.
        expected.colors[element][0] = foreground;
        expected.colors[element][1] = background;
        return expected;
    }

    // Also the expected value in EscDiscardsChanges and the starting point for the cases of
    // KeysAndLimits.
    ColorConfig savedConfig_;
    char savedPath_[80];
    fs::path directory_;
};

// Columns count from 1 and string positions from 0: column 28 starts at position 27. Column 0
// would wrap to a huge position and make substr throw.
std::string textAt(int row, int column, size_t length) {
    return headless::rowText(row).substr(static_cast<size_t>(column - 1), length);
}

TEST_F(ColorScreen, Layout) {
    EXPECT_EQ(runScreen({}), waitedForKey);
    EXPECT_EQ(textAt(1, 28, 26), "Color Modification Screen ");
    EXPECT_EQ(textAt(24, 21, 41), "F1-Finish   F2-Save to disk   ESC-Cancel ");
    EXPECT_EQ(textAt(25, 1, 80), std::string(80, ' '));
    // The frame, columns 7-39 and rows 6-14.
    EXPECT_EQ(textAt(6, 6, 35), " \xda" + std::string(31, '\xc4') + "\xbf ");
    EXPECT_EQ(textAt(14, 6, 35), " \xc0" + std::string(31, '\xc4') + "\xd9 ");
    // Rows 7 to 13 show elements 0 to 6. A label has a blank on both sides, so its text starts in
    // column 13.
    for (int row = 7; row <= 13; ++row) {
        EXPECT_EQ(headless::characterAt(row, 7), 0xB3) << row;
        EXPECT_EQ(headless::characterAt(row, 39), 0xB3) << row;
        std::string label = screenElements[row - 7].label;
        EXPECT_EQ(textAt(row, 12, label.size() + 2), " " + label + " ") << row;
    }
    EXPECT_EQ(textAt(8, 42, 27), " Press \x18 \x19 to move cursor  ");
    EXPECT_EQ(textAt(10, 42, 33), " Press \x1b \x1a to modify foreground  ");
    EXPECT_EQ(textAt(12, 42, 38), " Press CTRL \x1b \x1a to modify background  ");
    for (int row : {1, 6, 8, 24, 25}) EXPECT_EQ(headless::attributeAt(row, 1), whiteOnBlack);
}

// Element i's bar covers columns 12-34 in its colours; the markers stand
// beside the chosen element only.
TEST_F(ColorScreen, MarkersAndSampleBars) {
    // The screen opens on the element in this global, so no Down keys are needed.
    colorElementIndex = 3;
    EXPECT_EQ(runScreen({keys::Right}), waitedForKey);
    for (int i = 0; i < screenElementCount; ++i) {
        SCOPED_TRACE(i);
        int row = 7 + i;
        // Right raises element 3 from 11 to 12 in its bar, while colorConfig still holds 11.
        uint8_t foreground = screenElements[i].foreground + (i == 3 ? 1 : 0);
        uint8_t bar = attributeOf(foreground, screenElements[i].background);
        EXPECT_EQ(headless::attributeAt(row, 11), whiteOnBlack);
        EXPECT_EQ(headless::attributeAt(row, 12), bar);
        EXPECT_EQ(headless::attributeAt(row, 34), bar);
        EXPECT_EQ(headless::attributeAt(row, 35), whiteOnBlack);
        EXPECT_EQ(headless::characterAt(row, 11), i == 3 ? 0x10 : ' ');
        EXPECT_EQ(headless::characterAt(row, 35), i == 3 ? 0x11 : ' ');
    }
    // The working copy only: the configuration changes when the screen ends.
    EXPECT_EQ(colorConfig.colors[3][0], 11);
}

// F1 copies the result into colorConfig, where the limits show. Six Rights from 11 would give 17
// but stop at 15; eight Downs from element 0 stop at 6.
TEST_F(ColorScreen, KeysAndLimits) {
    struct Case {
        const char* name;
        KeySeq keys;
        int element;
        uint8_t foreground, background;
    } const cases[] = {
        // clang-format off
        {"Right stops at 15", repeated(keys::Down, 3) + repeated(keys::Right, 6), 3, 15, 0},
        {"Left stops at 0", {keys::Down, keys::Down, keys::Left, keys::Left}, 2, 0, 3},
        {"Ctrl-Left stops at 0", {keys::CtrlLeft}, 0, 7, 0},
        {"Ctrl-Right goes up to 15", repeated(keys::CtrlRight, 17), 0, 7, 15},
        {"Ctrl-Left after Ctrl-Right", {keys::CtrlRight, keys::CtrlRight, keys::CtrlLeft}, 0, 7, 1},
        {"Up at the first element", {keys::Up, keys::Right}, 0, 8, 0},
        {"Down at the last element", repeated(keys::Down, 8) + KeySeq{keys::Left}, 6, 14, 0},
        {"other keys ignored", {'a', keys::F10, keys::Enter, keys::PgDn, keys::Right}, 0, 8, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // F1 kept the previous case's colours, so without this they would add up.
        colorConfig = savedConfig_;
        colorElementIndex = 0;
        for (uint16_t key : c.keys) headless::pushKeys({key});
        EXPECT_EQ(runScreen({keys::F1}), returned);
        EXPECT_EQ(colorElementIndex, c.element);
        ColorConfig expected = defaultsWith(c.element, c.foreground, c.background);
        EXPECT_EQ(std::memcmp(&colorConfig, &expected, sizeof expected), 0);
    }
}

TEST_F(ColorScreen, EscDiscardsChanges) {
    // Four Downs choose element 4, and both its colours are changed before Esc.
    EXPECT_EQ(runScreen({keys::Down, keys::Down, keys::Down, keys::Down, keys::Right,
                         keys::CtrlRight, keys::Esc}),
              returned);
    EXPECT_EQ(std::memcmp(&colorConfig, &savedConfig_, sizeof colorConfig), 0);
    EXPECT_EQ(helpWindow.foreground, 11);
    EXPECT_EQ(helpWindow.background, 0);
    EXPECT_FALSE(fs::exists(directory_ / "PELDRA.CON"));
    // applyColors blanked the screen's own text.
    EXPECT_EQ(headless::rowText(1), std::string(80, ' '));
}

TEST_F(ColorScreen, F1KeepsForTheRun) {
    // Element 2 starts as 0 on 3, so one step of both colours gives 1 on 4.
    EXPECT_EQ(runScreen({keys::Down, keys::Down, keys::Right, keys::CtrlRight, keys::F1}),
              returned);
    EXPECT_EQ(colorConfig.colors[ListHighlight][0], 1);
    EXPECT_EQ(colorConfig.colors[ListHighlight][1], 4);
    for (const ListView* view : {&directoryView, &fileView}) {
        EXPECT_EQ(view->highlightForeground, 1);
        EXPECT_EQ(view->highlightBackground, 4);
    }
    EXPECT_FALSE(fs::exists(directory_ / "PELDRA.CON"));
    EXPECT_EQ(statusCode, 0);
}

TEST_F(ColorScreen, F2KeepsAndSaves) {
    EXPECT_EQ(runScreen({keys::Down, keys::Right, keys::F2}), returned);
    EXPECT_EQ(statusCode, status::configFileCreated);
    EXPECT_EQ(colorConfig.colors[ListHeadings][0], 4);
    EXPECT_EQ(headingWindow.foreground, 4);
    // Eight signature bytes and seven pairs of two bytes: 8 + 14 = 22.
    EXPECT_EQ(configFile().size(), 22u);
    EXPECT_EQ(configFile(), configBytes());
    EXPECT_EQ(configFile().substr(0, 8), "PELCFG01");

    // Cleared so that the zero below shows that saving over an existing file reports no status.
    statusCode = 0;
    // Element 1 is still chosen from the first run, so Ctrl-Right needs no Down before it.
    EXPECT_EQ(runScreen({keys::CtrlRight, keys::F2}), returned);
    EXPECT_EQ(statusCode, 0);
    EXPECT_EQ(configFile(), configBytes());
    // Pairs start at byte 8, foreground first: 8 + 2 * 1 + 1 = 11.
    EXPECT_EQ(configFile()[11], 1);  // element 1's background
}

// Esc drops colour changes but not the chosen element: after two Downs the marker is on row 7 + 2
// = 9 at the next visit.
TEST_F(ColorScreen, ChosenElementKeptBetweenVisits) {
    EXPECT_EQ(runScreen({keys::Down, keys::Down, keys::Esc}), returned);
    EXPECT_EQ(runScreen({}), waitedForKey);
    EXPECT_EQ(colorElementIndex, 2);
    EXPECT_EQ(headless::characterAt(9, 11), 0x10);
    EXPECT_EQ(headless::characterAt(7, 11), ' ');
}

// A changed terminal size brings the whole screen back with the changes
// made so far.
TEST_F(ColorScreen, ResizeRedraws) {
    // Right takes element 0 from 7 to 8 before the resize; the redrawn bar must show 8, not the
    // configured 7.
    EXPECT_EQ(runScreen({keys::Right, keys::Resize}), waitedForKey);
    EXPECT_EQ(textAt(1, 28, 25), "Color Modification Screen");
    EXPECT_EQ(headless::characterAt(6, 7), 0xDA);
    EXPECT_EQ(textAt(7, 13, 15), "Top status line");
    EXPECT_EQ(headless::attributeAt(7, 12), attributeOf(8, 0));
    EXPECT_EQ(headless::characterAt(7, 11), 0x10);
}

}  // namespace
