#include "ui/prompt.h"

#include <algorithm>
#include <cstring>

#include "catalogue/charset.h"
#include "files/utf8.h"
#include "frame/status.h"
#include "screen/celltext.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "text/ascii.h"

namespace {

constexpr int recallLimit = 20;
constexpr int textLimit = 81;  // the most characters a field holds
const char* const promptLegend = "ESC-Cancel  \x18\x19-Recall";
const char* const questionLegend = "ESC-Cancel";

// After a resize: what was on the screen sits in the wrong rows now. The
// question's legend is drawn again on the new legend row; the screen
// behind is drawn again when the command is over.
void clearTerminalBehindPrompt(const ScreenWindow& window, const char* legend) {
    clearScreen(window.foreground, window.background);
    if (legend) showLegend(legend);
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

// One text prompt while it is edited.
struct LineEditor {
    const ScreenWindow* window;
    const char* prompt;
    int promptLength;
    const char* legend;       // drawn again after a resize; null: none
    const char* defaultText;  // what Ins brings back; null: none
    size_t resultSize;
    Node* position;  // the recalled entry; null without a recall list
    char text[textLimit + 1];
    int length;
    int cursor;
    int capacity;
    const char* pending;  // loaded into the field after the current key
    // UTF-8: the bytes typed so far of a character past ASCII.
    unsigned char typed[4];
    int typedLength;
};

bool utf8Text() {
    return catalogueCharset == Charset::Utf8;
}

// The most characters the field takes on the screen as it is now.
int fieldCapacity(const LineEditor& e) {
    int capacity = screenColumns - e.promptLength - 1;
    if (static_cast<int>(e.resultSize) - 1 < capacity)
        capacity = static_cast<int>(e.resultSize) - 1;
    return std::clamp(capacity, 0, textLimit);
}

void drawField(const LineEditor& e) {
    if (!utf8Text()) {
        windowPrintf(*e.window, 1, 1, "%s%-*s", e.prompt, e.capacity, e.text);
        setCursor(e.window->row,
                  std::min(e.promptLength + 1 + e.cursor, static_cast<int>(screenColumns)));
        return;
    }
    // The text in cells, the cursor on the cell of the character it is at.
    const ScreenWindow& w = *e.window;
    windowWrite(w, 1, 1, e.prompt);
    int cells = textCells(e.text, static_cast<size_t>(e.length));
    writeUtf8(w.row, e.promptLength + 1, w.foreground, w.background, e.text,
              std::max(cells, e.capacity));
    int before = textCells(e.text, static_cast<size_t>(e.cursor));
    setCursor(w.row, std::min(e.promptLength + 1 + before, static_cast<int>(screenColumns)));
}

// The field's text takes the bytes at the cursor, when they fit.
void insertBytes(LineEditor& e, const unsigned char* bytes, int count) {
    if (e.length + count > e.capacity) return;
    std::memmove(e.text + e.cursor + count, e.text + e.cursor,
                 static_cast<size_t>(e.length - e.cursor + 1));
    std::memcpy(e.text + e.cursor, bytes, static_cast<size_t>(count));
    e.cursor += count;
    e.length += count;
}

// UTF-8: a character past ASCII comes as its bytes, one key each, and goes
// into the text whole once its last byte is there, or not at all.
void typeUtf8Byte(LineEditor& e, unsigned char b) {
    if (b < 0x80) {
        e.typedLength = 0;
        insertBytes(e, &b, 1);
        return;
    }
    if ((b & 0xC0) != 0x80)
        e.typedLength = 0;  // a lead byte begins a character afresh
    else if (e.typedLength == 0)
        return;  // a continuation byte of nothing
    e.typed[e.typedLength++] = b;
    int need = utf8SequenceLength(e.typed[0]);
    if (e.typedLength < need) return;
    char32_t c;
    if (need != 0 && decodeUtf8(e.typed, static_cast<size_t>(need), &c) == need)
        insertBytes(e, e.typed, need);
    e.typedLength = 0;
}

void insertCharacter(LineEditor& e, char c) {
    if (utf8Text()) {
        typeUtf8Byte(e, static_cast<unsigned char>(c));
        return;
    }
    if (e.length >= e.capacity) return;
    std::memmove(e.text + e.cursor + 1, e.text + e.cursor,
                 static_cast<size_t>(e.length - e.cursor + 1));
    e.text[e.cursor++] = c;
    ++e.length;
}

// Where the character before the cursor begins (UTF-8: with its marks).
int characterBefore(const LineEditor& e) {
    if (!utf8Text()) return e.cursor - 1;
    return static_cast<int>(
        previousCellStart(e.text, static_cast<size_t>(e.length), static_cast<size_t>(e.cursor)));
}

// Where the character at the cursor ends.
int characterAfter(const LineEditor& e) {
    if (!utf8Text()) return e.cursor + 1;
    TextCell t = nextTextCell(e.text + e.cursor, static_cast<size_t>(e.length - e.cursor));
    return e.cursor + static_cast<int>(t.length);
}

void deleteBeforeCursor(LineEditor& e) {
    if (e.cursor == 0) return;
    int from = characterBefore(e);
    std::memmove(e.text + from, e.text + e.cursor, static_cast<size_t>(e.length - e.cursor + 1));
    e.length -= e.cursor - from;
    e.cursor = from;
}

void deleteAtCursor(LineEditor& e) {
    if (e.cursor == e.length) return;
    int to = characterAfter(e);
    std::memmove(e.text + e.cursor, e.text + to, static_cast<size_t>(e.length - to + 1));
    e.length -= to - e.cursor;
}

void emptyField(LineEditor& e) {
    e.text[0] = 0;
    e.length = e.cursor = 0;
}

void recall(LineEditor& e, Node* to) {
    if (!to) return;
    e.position = to;
    e.pending = to->text;
}

void loadPending(LineEditor& e) {
    if (!e.pending) return;
    size_t length = std::strlen(e.pending);
    size_t kept = std::min(length, static_cast<size_t>(e.capacity));
    if (utf8Text() && kept < length)
        kept = wholeLength(reinterpret_cast<const unsigned char*>(e.pending), kept);
    e.length = static_cast<int>(kept);
    std::memcpy(e.text, e.pending, static_cast<size_t>(e.length));
    e.text[e.length] = 0;
    e.cursor = e.length;
    e.pending = nullptr;
}

// The field on the new screen: its width follows the columns; its text is
// kept whole (what no longer fits is cut from the view, not from the text).
void refitAfterResize(LineEditor& e) {
    e.capacity = fieldCapacity(e);
    clearTerminalBehindPrompt(*e.window, e.legend);
}

// Acts on one key; true when it ends the editing (*accepted says how).
bool editKey(LineEditor& e, Key key, int* accepted) {
    if (key < 0x80 || key > 0xFF) e.typedLength = 0;  // a character's bytes come together
    switch (key) {
        case keys::Backspace:
            deleteBeforeCursor(e);
            return false;
        case keys::Del:
            deleteAtCursor(e);
            return false;
        case keys::Enter:
            if (e.position && e.length > 0) rememberEntry(&e.position, e.text);
            *accepted = 1;
            return true;
        case keys::CtrlU:
            emptyField(e);
            return false;
        case keys::Esc:
            emptyField(e);
            *accepted = 0;
            return true;
        case keys::Home:
            e.cursor = 0;
            return false;
        case keys::End:
            e.cursor = e.length;
            return false;
        case keys::Left:
            if (e.cursor > 0) e.cursor = characterBefore(e);
            return false;
        case keys::Right:
            if (e.cursor < e.length) e.cursor = characterAfter(e);
            return false;
        case keys::Up:
            if (e.position) recall(e, e.position->prev);
            return false;
        case keys::Down:
            if (e.position) recall(e, e.position->next);
            return false;
        case keys::Ins:
            if (e.defaultText && e.defaultText[0]) e.pending = e.defaultText;
            return false;
        case keys::Resize:
            refitAfterResize(e);
            return false;
        default:
            if (key >= 1 && key <= 254) insertCharacter(e, static_cast<char>(key));
            return false;
    }
}

int runLineEditor(const ScreenWindow& window, const char* prompt, const char* legend,
                  Node** recallList, const char* defaultText, char* result, size_t resultSize) {
    if (recallList && !*recallList) addStringNode(recallList, "", After);
    LineEditor e{};
    e.window = &window;
    e.prompt = prompt;
    e.promptLength = static_cast<int>(std::strlen(prompt));
    e.legend = legend;
    e.defaultText = defaultText;
    e.resultSize = resultSize;
    e.position = recallList && *recallList ? lastNode(*recallList) : nullptr;
    e.capacity = fieldCapacity(e);
    int wasVisible = isCursorVisible();
    showCursor(false);
    clearWindow(window);
    int accepted = 0;
    for (;;) {
        drawField(e);
        showCursor(true);
        Key key = readTypedKey();
        showCursor(false);
        if (editKey(e, key, &accepted)) break;
        loadPending(e);
    }
    if (recallList && e.position) *recallList = e.position;
    clearWindow(window);
    showCursor(wasVisible != 0);
    if (resultSize > 0) {
        size_t n = std::min(static_cast<size_t>(e.length), resultSize - 1);
        std::memcpy(result, e.text, n);
        result[n] = 0;
    }
    return accepted;
}

}  // namespace

int editLine(const ScreenWindow& window, const char* prompt, Node** recall, const char* defaultText,
             char* result, size_t resultSize) {
    return runLineEditor(window, prompt, nullptr, recall, defaultText, result, resultSize);
}

int promptForText(char* result, size_t resultSize, Node** recall, const char* prompt,
                  bool refuseEmpty) {
    showLegend(promptLegend);
    int accepted =
        runLineEditor(messageWindow, prompt, promptLegend, recall, nullptr, result, resultSize);
    if (!accepted || (refuseEmpty && result[0] == 0)) statusCode = status::canceled;
    return accepted;
}

int yesNoQuestion(const ScreenWindow& window, const char* question, int* answer,
                  const char* legend) {
    int column = static_cast<int>(std::strlen(question)) + 1;
    clearWindow(window);
    windowWrite(window, 1, 1, question);
    setCursor(window.row, column);
    int wasVisible = isCursorVisible();
    showCursor(true);
    Key key = readTypedKey();
    while (key == keys::Resize) {  // not an answer: ask again on the new last row
        clearTerminalBehindPrompt(window, legend);
        windowWrite(window, 1, 1, question);
        setCursor(window.row, column);
        key = readTypedKey();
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
    showLegend(questionLegend);
    int answer = 0;
    if (!yesNoQuestion(messageWindow, question, &answer, questionLegend))
        statusCode = status::canceled;
    return answer;
}
