#include "ui/prompt.h"

#include <algorithm>
#include <cstring>

#include "frame/status.h"
#include "platform/ascii.h"
#include "screen/display.h"
#include "screen/keyboard.h"

namespace {

constexpr int recallLimit = 20;

// After a resize: what was on the screen sits in the wrong rows now.
void clearTerminalBehindPrompt(const ScreenWindow& window) {
    clearScreen(window.foreground, window.background);
}

// Keeps an accepted entry: not again when it equals the newest one; the
// oldest goes when the list would exceed its limit.
void rememberEntry(Node** position, const char* text) {
    Node* empty = lastNode(*position);
    if (empty->prev && std::strcmp(empty->prev->text, text) == 0) return;
    Node* anchor = empty;
    if (addStringNode(&anchor, text, Before) != 0) return;  // not remembered
    *position = anchor;
    Node* first = firstNode(anchor);
    if (countNodes(first) > recallLimit) {
        Node* oldest = first;
        removeStringNode(&oldest);
        *position = oldest;
    }
}

}  // namespace

int editLine(const ScreenWindow& window, const char* prompt, Node** recall, const char* defaultText,
             char* result, size_t resultSize) {
    if (recall && !*recall) addStringNode(recall, "", After);
    Node* position = recall && *recall ? lastNode(*recall) : nullptr;
    char text[82] = "";
    int length = 0;
    int cursor = 0;
    const char* pending = nullptr;
    int promptLength = static_cast<int>(std::strlen(prompt));
    int capacity = screenColumns - promptLength - 1;
    if (static_cast<int>(resultSize) - 1 < capacity) capacity = static_cast<int>(resultSize) - 1;
    capacity = std::clamp(capacity, 0, 81);
    int wasVisible = isCursorVisible();
    showCursor(false);
    clearWindow(window);
    int accepted = 0;
    for (;;) {
        windowPrintf(window, 1, 1, "%s%-*s", prompt, capacity, text);
        setCursor(window.row, promptLength + 1 + cursor);
        showCursor(true);
        Key key = readKey();
        showCursor(false);
        bool done = false;
        switch (key) {
            case keys::Backspace:
                if (cursor > 0) {
                    std::memmove(text + cursor - 1, text + cursor,
                                 static_cast<size_t>(length - cursor + 1));
                    --cursor;
                    --length;
                }
                break;
            case keys::Enter:
                if (position && length > 0) rememberEntry(&position, text);
                accepted = 1;
                done = true;
                break;
            case keys::CtrlU:
                text[0] = 0;
                cursor = length = 0;
                break;
            case keys::Esc:
                text[0] = 0;
                length = cursor = 0;
                done = true;
                break;
            case keys::Home:
                cursor = 0;
                break;
            case keys::End:
                cursor = length;
                break;
            case keys::Left:
                if (cursor > 0) --cursor;
                break;
            case keys::Right:
                if (cursor < length) ++cursor;
                break;
            case keys::Up:
                if (position && position->prev) {
                    position = position->prev;
                    pending = position->text;
                }
                break;
            case keys::Down:
                if (position && position->next) {
                    position = position->next;
                    pending = position->text;
                }
                break;
            case keys::Ins:
                if (defaultText && defaultText[0]) pending = defaultText;
                break;
            case keys::Resize:
                // The windows were fitted to the new size; the question moves
                // to the new last row with its text, and the screen behind it
                // is drawn again when the command is over.
                clearTerminalBehindPrompt(window);
                break;
            default:
                if (key >= 1 && key <= 254 && length < capacity) {
                    std::memmove(text + cursor + 1, text + cursor,
                                 static_cast<size_t>(length - cursor + 1));
                    text[cursor++] = static_cast<char>(key);
                    ++length;
                }
                break;
        }
        if (done) break;
        if (pending) {
            length =
                static_cast<int>(std::min(std::strlen(pending), static_cast<size_t>(capacity)));
            std::memcpy(text, pending, static_cast<size_t>(length));
            text[length] = 0;
            cursor = length;
            pending = nullptr;
        }
    }
    if (recall && position) *recall = position;
    clearWindow(window);
    showCursor(wasVisible != 0);
    if (resultSize > 0) {
        size_t n = std::min(static_cast<size_t>(length), resultSize - 1);
        std::memcpy(result, text, n);
        result[n] = 0;
    }
    return accepted;
}

int promptForText(char* result, size_t resultSize, Node** recall, const char* prompt,
                  bool refuseEmpty) {
    showLegend("ESC-Cancel  \x18\x19-Recall");
    int accepted = editLine(messageWindow, prompt, recall, nullptr, result, resultSize);
    if (!accepted || (refuseEmpty && result[0] == 0)) statusCode = 3000;
    return accepted;
}

int yesNoQuestion(const ScreenWindow& window, const char* question, int* answer) {
    clearWindow(window);
    windowWrite(window, 1, 1, question);
    setCursor(window.row, static_cast<int>(std::strlen(question)) + 1);
    int wasVisible = isCursorVisible();
    showCursor(true);
    Key key = readKey();
    while (key == keys::Resize) {  // not an answer: ask again on the new last row
        clearTerminalBehindPrompt(window);
        windowWrite(window, 1, 1, question);
        setCursor(window.row, static_cast<int>(std::strlen(question)) + 1);
        key = readKey();
    }
    showCursor(wasVisible != 0);
    clearWindow(window);
    char c = static_cast<char>(key & 0xFF);
    c = asciiUpper(c);
    *answer = 0;
    if (c == 'N') return 1;
    if (c == 'Y') {
        *answer = 1;
        return 1;
    }
    return 0;
}

int askYesNo(const char* question) {
    showLegend("ESC-Cancel");
    int answer = 0;
    if (!yesNoQuestion(messageWindow, question, &answer)) statusCode = 3000;
    return answer;
}
