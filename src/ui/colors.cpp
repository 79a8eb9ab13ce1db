/*
 * Holds the colours of the screen's elements, reads and writes them as a configuration file, and
 * hands them to the windows and lists. loadColorConfig replaces the defaults in colorConfig only
 * when the file was read without error and has the current signature. The windows take on the
 * colours when applyColors copies them over and clears the bands. Errors at loading end the
 * program, while saveColorConfig leaves its result in statusCode for readCommandKey to show.
 */
#include "ui/colors.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "files/fileservices.h"
#include "frame/exits.h"
#include "frame/locations.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"

// An entry's position is its index in ColorConfig::colors, which is saved to disk as it stands, so
// a new order would change what existing files mean. The highlight has no window; applyColors
// gives its colours to the list views instead.
constexpr ElementInfo screenElements[screenElementCount] = {
    {"Top status line", 7, 0, &statusWindow},
    {"File list headings", 3, 0, &headingWindow},
    {"File list highlight", 0, 3, nullptr},
    {"File list text", 11, 0, &listWindow},
    {"Help text", 11, 0, &helpWindow},
    {"Function key legend", 7, 0, &legendWindow},
    {"Messages and prompts", 15, 0, &messageWindow},
};

namespace {

constexpr ColorConfig defaults() {
    ColorConfig config{};
    for (int i = 0; i < 8; ++i) config.signature[i] = configSignature[i];
    for (int e = 0; e < screenElementCount; ++e) {
        config.colors[e][0] = screenElements[e].foreground;
        config.colors[e][1] = screenElements[e].background;
    }
    return config;
}

}  // namespace

ColorConfig defaultColorConfig() {
    return defaults();
}

// Built at compile time, so the defaults are in place before any code runs and loadColorConfig can
// return without setting them.
constinit ColorConfig colorConfig = defaults();

namespace {

// The text on the standard output stream, then the file named on standard
// error and exit status 1.
[[noreturn]] void configError(int code) {
    std::printf("Error reading configuration file:\n%s\n", messageText(code));
    std::fflush(stdout);
    refuseAtStart(code, ConfigRead);
}

}  // namespace

void loadColorConfig() {
    FindRecord found;
    int16_t status = findFile(&found, configFilePath);
    if (status == status::noMoreFiles) return;
    if (status != 0) configError(status);
    // The open below asks for write access as well, so a read-only file is turned away first with
    // a message of its own.
    if (found.attribute & platform::attrReadOnly) configError(status::configFileReadOnly);
    int16_t handle = -1;
    status = openFile(&handle, configFilePath, platform::accessReadWrite);
    if (status == platform::errFileOpenAlready) status = status::configIsReadFile;
    if (status != 0) configError(status);
    ColorConfig work;
    // Zeroed so that the signature comparisons have defined bytes to work on even after a short or
    // failed read.
    std::memset(&work, 0, sizeof work);
    status = readFile(handle, &work, sizeof work, nullptr);
    // Looked for before the read status is judged, so an outdated file is recognised even when
    // reading it gave an error. The start then goes on with the defaults.
    if (std::memcmp(work.signature, outdatedConfigSignature, 8) == 0) {
        std::printf(
            "The configuration file format is out of date.\n\nThe program will create a new "
            "configuration file\nwhen you execute the \"Save to disk\" option from\nthe color "
            "modification screen.\n\nPress any key...");
        std::fflush(stdout);
        readKey();
    } else if (status != 0 || std::memcmp(work.signature, configSignature, 8) != 0) {
        std::printf("%s\n", messageText(status::invalidConfigFile));
        // Closed here because refuseAtStart does not return to the close at the end.
        closeFile(handle);
        refuseAtStart(status::invalidConfigFile, ConfigRead);
    } else {
        colorConfig = work;
    }
    closeFile(handle);
}

void applyColors() {
    showCursor(false);
    for (int e = 0; e < screenElementCount; ++e) {
        if (ScreenWindow* window = screenElements[e].window) {
            window->foreground = colorConfig.colors[e][0];
            window->background = colorConfig.colors[e][1];
        }
    }
    for (ListView* view : {&directoryView, &fileView}) {
        view->highlightForeground = colorConfig.colors[ListHighlight][0];
        view->highlightBackground = colorConfig.colors[ListHighlight][1];
    }
    // The help window is left out: its rows are those of the heading and list windows, which are
    // cleared here.
    clearWindow(statusWindow);
    clearWindow(headingWindow);
    clearWindow(listWindow);
    clearWindow(legendWindow);
    clearWindow(messageWindow);
}

namespace {

void keepInWindow(ListView* list) {
    // If the cursor is on row 21 and the window now has 10 rows, it moves to row 10 and the list
    // is marked for a full redraw.
    if (list->window && list->cursorRow > list->window->height) {
        list->cursorRow = list->window->height;
        list->redrawAll = true;
    }
    // Comes last, so that a window height of 0 or less still leaves the cursor on row 1.
    if (list->cursorRow < 1) list->cursorRow = 1;
}

}  // namespace

// The windows must already have their new heights, which fromKeystroke sees to before it sets
// screenResized. The bands are blank afterwards and have to be drawn again.
void fitToTerminal() {
    screenResized = false;
    keepInWindow(&directoryView);
    keepInWindow(&fileView);
    applyColors();
}

void saveColorConfig() {
    int16_t handle = -1;
    int16_t noted = 0;
    int16_t status = openFile(&handle, configFilePath, platform::accessReadWrite);
    // A colour file that is a file the program has open (the data file,
    // through a link or /proc/self/fd/N) is neither written nor replaced.
    if (status != 0 && status != platform::errFileOpenAlready) {
        status = createFile(&handle, configFilePath, 0);
        // Set before the result of createFile is known; a failure returns below without using it.
        noted = status::configFileCreated;
    }
    if (status != 0) {
        statusCode = status == platform::errFileOpenAlready ? status::configIsReadFile : status;
        return;
    }
    uint16_t written = 0;
    statusCode = writeFile(handle, &colorConfig, sizeof colorConfig, &written);
    int16_t closed = closeFile(handle);
    // The file is closed even after a failed write, and the write's error is kept over one from
    // closing.
    if (statusCode == 0) statusCode = closed;
    // A file this save made but could not fill would stop the next start
    // ("Invalid configuration file"); without it the defaults apply.
    if (statusCode != 0 && noted == status::configFileCreated) deleteFile(configFilePath);
    // Still 0 for a file that already existed, so only a newly created one is announced.
    if (statusCode == 0) statusCode = noted;
}
