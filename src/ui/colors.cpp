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

const ElementInfo screenElements[screenElementCount] = {
    {"Top status line", 7, 0},       {"File list headings", 3, 0}, {"File list highlight", 0, 3},
    {"File list text", 11, 0},       {"Help text", 11, 0},         {"Function key legend", 7, 0},
    {"Messages and prompts", 15, 0},
};

ColorConfig colorConfig = {
    {'P', 'E', 'L', 'C', 'F', 'G', '0', '1'},
    {{7, 0}, {3, 0}, {0, 3}, {11, 0}, {11, 0}, {7, 0}, {15, 0}},
};

namespace {

// The text on the standard output stream, then the file named on standard
// error and exit status 1.
[[noreturn]] void configError(int code) {
    std::printf("Error reading configuration file:\n%s\n", messageText(code));
    std::fflush(stdout);
    refuseAtStart(code, ConfigRead);
}

void setColors(ScreenWindow& window, ScreenElement e) {
    window.foreground = colorConfig.colors[e][0];
    window.background = colorConfig.colors[e][1];
}

}  // namespace

void loadColorConfig() {
    FindRecord found;
    int16_t status = findFile(&found, configFilePath);
    if (status == 18) return;
    if (status != 0) configError(status);
    if (found.attribute & 1) configError(6003);
    int16_t handle = -1;
    status = openFile(&handle, configFilePath, 2);
    if (status != 0) configError(status);
    ColorConfig work;
    std::memset(&work, 0, sizeof work);
    status = readFile(handle, &work, sizeof work, nullptr);
    if (std::memcmp(work.signature, "PELCFG00", 8) == 0) {
        std::printf(
            "The configuration file format is out of date.\n\nThe program will create a new "
            "configuration file\nwhen you execute the \"Save to disk\" option from\nthe color "
            "modification screen.\n\nPress any key...");
        std::fflush(stdout);
        readKey();
    } else if (status != 0 || std::memcmp(work.signature, "PELCFG01", 8) != 0) {
        std::printf("%s\n", messageText(6001));
        std::fflush(stdout);
        closeFile(handle);
        refuseAtStart(6001, ConfigRead);
    } else {
        colorConfig = work;
    }
    closeFile(handle);
}

void applyColors() {
    showCursor(false);
    setColors(statusWindow, TopStatusLine);
    setColors(headingWindow, ListHeadings);
    setColors(listWindow, ListText);
    setColors(helpWindow, HelpText);
    setColors(legendWindow, FunctionKeyLegend);
    setColors(messageWindow, MessagesAndPrompts);
    for (ListView* view : {&directoryView, &fileView}) {
        view->highlightForeground = colorConfig.colors[ListHighlight][0];
        view->highlightBackground = colorConfig.colors[ListHighlight][1];
    }
    clearWindow(statusWindow);
    clearWindow(headingWindow);
    clearWindow(listWindow);
    clearWindow(legendWindow);
    clearWindow(messageWindow);
}

void saveColorConfig() {
    int16_t handle = -1;
    int16_t noted = 0;
    int16_t status = openFile(&handle, configFilePath, 2);
    if (status != 0) {
        status = createFile(&handle, configFilePath, 0);
        if (status != 0) {
            statusCode = status;
            return;
        }
        noted = 6002;
    }
    uint16_t written = 0;
    statusCode = writeFile(handle, &colorConfig, sizeof colorConfig, &written);
    int16_t closed = closeFile(handle);
    if (statusCode == 0) statusCode = closed;
    // A file this save made but could not fill would stop the next start
    // ("Invalid configuration file"); without it the defaults apply.
    if (statusCode != 0 && noted == 6002) deleteFile(configFilePath);
    if (statusCode == 0) statusCode = noted;
}
