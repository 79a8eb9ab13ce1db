/*
 * Turns the platform's keystrokes into Key codes and spreads a wheel step over several reads.
 * Keystrokes pass through fromKeystroke, which refits the windows on a resize and notes the row of
 * a click before the key is handed on. The rows a wheel step still owes are kept in wheelLeft,
 * which readKey and keyWaiting consult before the platform.
 */
#include "screen/keyboard.h"

#include "frame/status.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"

bool screenResized = false;

namespace {

constexpr int wheelRows = 3;  // one wheel step moves this many rows

// Rows of a wheel step not handed over yet, and their key.
int wheelLeft = 0;
Key wheelKey = 0;
int clickRow = 1;

Key fromKeystroke(uint16_t ax) {
    // 1E61h gives 61h, 'a'; 4800h has no character in its low byte and stays whole.
    Key key = (ax & 0xFF) != 0 ? static_cast<Key>(ax & 0xFF) : ax;
    if (key == keys::Resize) {
        readScreenSize();
        fitWindows(screenRows);
        screenResized = true;
    }
    if (key == keys::MouseClick) clickRow = platform::mouseRow();
    return key;
}

bool isMouse(Key key) {
    return key == keys::MouseClick || key == keys::WheelUp || key == keys::WheelDown;
}

}  // namespace

Key readKey() {
    if (wheelLeft > 0) {
        --wheelLeft;
        return wheelKey;
    }
    Key key = fromKeystroke(platform::readKeystroke());
    if (key == keys::WheelUp || key == keys::WheelDown) {
        wheelKey = key == keys::WheelUp ? keys::Up : keys::Down;
        // One row is handed over now, so 2 of the 3 remain.
        wheelLeft = wheelRows - 1;
        return wheelKey;
    }
    return key;
}

Key readTypedKey() {
    // Rows still owed by an earlier wheel step are dropped, or they could be taken for the answer.
    wheelLeft = 0;
    for (;;) {
        Key key = fromKeystroke(platform::readKeystroke());
        if (!isMouse(key)) return key;
    }
}

int clickedRow() {
    return clickRow;
}

int keyWaiting() {
    return wheelLeft > 0 ? 1 : platform::keystrokeWaiting();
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
    if (statusCode != 0 && key != keys::Resize) {
        clearWindow(messageWindow);
        statusCode = 0;
    }
    return key;
}
