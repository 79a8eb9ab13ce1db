#include "screen/keyboard.h"

#include "frame/status.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"

static_assert(keys::Resize == platform::keyResize && keys::MouseClick == platform::keyMouseClick);

bool screenResized = false;

Key readKey() {
    uint16_t ax = platform::readKeystroke();
    Key key = (ax & 0xFF) != 0 ? static_cast<Key>(ax & 0xFF) : ax;
    if (key == keys::Resize) {
        readScreenSize();
        fitWindows(screenRows);
        screenResized = true;
    }
    return key;
}

int keyWaiting() {
    return platform::keystrokeWaiting();
}

int drainKeys(Key watched) {
    int found = 0;
    while (keyWaiting())
        if (readKey() == watched) found = 1;
    return found;
}

Key readCommandKey() {
    if (statusCode != 0) {
        clearWindow(messageWindow);
        windowWrite(messageWindow, 1, 1, messageText(statusCode));
    }
    Key key = readKey();
    if (statusCode != 0) {
        clearWindow(messageWindow);
        statusCode = 0;
    }
    return key;
}
