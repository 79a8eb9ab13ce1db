// The prompt line editor and the yes/no questions on the message line of an
// 80-column headless screen: editing keys, the field's capacity, the recall
// list of earlier entries, cancelling, and the cursor shown only while a key
// is awaited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/charset.h"
#include "catalogue/nodes.h"
#include "frame/status.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/prompt.h"

namespace headless = platform::headless;
namespace faults = platform::faults;

namespace {

// The prompt is 19 characters long, blank at the end included, so its field begins in column 20 of
// the screen. The cursor and row checks below count from that.
const char* const findPrompt = "Search for string: ";
const char* const datePrompt = "Exclude files older than date: ";

using Keys = std::vector<Key>;

// Going through unsigned char keeps a UTF-8 byte such as 0xC3 at 0x00C3. Where char is signed,
// converting it directly would sign-extend it into a key code of quite another value.
Keys text(const std::string& characters) {
    Keys k;
    for (unsigned char c : characters) k.push_back(c);
    return k;
}

// The left operand is taken by value and grown, so chains such as text("abc") + Keys{keys::Home} +
// text("XY") leave their parts unchanged.
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Appends to the headless queue one key at a time. Nothing is edited until a prompt is called, so
// the keys always have to be pushed first.
void push(const Keys& k) {
    for (Key key : k) headless::pushKeys({key});
}

// On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is the
// empty string.
std::string trimmed(std::string row) {
    return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Keys typed into a field of bufferSize bytes (defaultText for Ins), then
// ENTER: the text they must leave.
struct Edit {
    const char* name;
    Keys keys;
    const char* defaultText;
    // Counts the terminating NUL: a size of 7 leaves room for six characters, the length of a
    // yymmdd date.
    size_t bufferSize;
    std::string expected;
};

// Each test owns one recall list through recall_ and hands its address to promptForText, which
// creates and extends the list. The helpers differ in how the prompt ends: find lets it finish,
// fieldAfter lets it run out of keys so that the screen can be read with the prompt still open.
class PromptEditor : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        detectDisplay();
        fitWindows(screenRows);
        applyColors();
        // statusCode and the recall list outlive a single prompt call, and the tests compare both,
        // so they have to start clean.
        statusCode = 0;
        recall_ = nullptr;
        // Several tests work out blanks and cursor columns for 80 columns. On another width their
        // numbers would mean nothing, so the test stops here.
        ASSERT_EQ(screenColumns, 80);
    }
    void TearDown() override {
        // Faults are cleared first so that an armed allocation failure cannot reach the next test.
        // Then the list is freed node by node until removeStringNode leaves recall_ null.
        faults::clear();
        while (recall_) removeStringNode(&recall_);
        statusCode = 0;
    }

    struct Answer {
        // promptForText's result: 0 after ESC, 1 after ENTER. An empty text refused at the Find
        // prompt still gives 1; there only statusCode tells of the refusal.
        int accepted;
        std::string text;
    };

    // The Find prompt (47-byte buffer, empty input refused) with the keys.
    Answer find(const Keys& k) {
        push(k);
        char buffer[47];
        // Filled with a visible letter so that an empty answer counts only if the prompt itself
        // ended the buffer, which it must do on ESC as well.
        std::memset(buffer, 'Z', sizeof buffer);
        int accepted = promptForText(buffer, sizeof buffer, &recall_, findPrompt, true);
        return {accepted, buffer};
    }
    // What the Find prompt's field shows once the keys have been taken.
    std::string fieldAfter(const Keys& k) {
        push(k);
        char buffer[47];
        // No ENTER is pushed, so the prompt takes every key, asks for one more and leaves by the
        // exception. The row still shows the open field at that moment, and the unfinished text is
        // not added to the recall list.
        EXPECT_THROW(promptForText(buffer, sizeof buffer, &recall_, findPrompt, true),
                     headless::KeysExhausted);
        return trimmed(headless::rowText(messageWindow.row).substr(std::strlen(findPrompt)));
    }
    // Enters each text at the Find prompt.
    void enter(const std::vector<std::string>& texts) {
        for (const std::string& t : texts) find(text(t) + Keys{keys::Enter});
        // An empty text among the inputs sets statusCode at this prompt. It is reset so that a
        // test sees only what its own next step sets.
        statusCode = 0;
    }

    // Each edit on the message line after the prompt: the text it accepts,
    // and the line blank afterwards.
    static void expectEdits(const char* prompt, const std::vector<Edit>& edits) {
        for (const Edit& c : edits) {
            SCOPED_TRACE(c.name);
            push(c.keys + Keys{keys::Enter});
            char buffer[47];
            // Calls the line editor directly with no recall list, so only the editing keys are at
            // work here and nothing carries over from one edit to the next.
            EXPECT_EQ(editLine(messageWindow, prompt, nullptr, c.defaultText, buffer, c.bufferSize),
                      1);
            EXPECT_EQ(std::string(buffer), c.expected);
            EXPECT_EQ(trimmed(headless::rowText(messageWindow.row)), "");
        }
    }

    // The recall list's texts, oldest first; the empty entry last.
    std::vector<std::string> entries() const {
        std::vector<std::string> list;
        // Walks from the first node and not from recall_, because recall_ may point anywhere in
        // the chain. The empty entry is listed too, which is why each expected list ends in "".
        for (Node* n = firstNode(recall_); n; n = n->next) list.emplace_back(n->text);
        return list;
    }

    Node* recall_;
};

TEST_F(PromptEditor, FindFieldHolds46Characters) {
    // 26 small letters and the capitals A to T make 46, which with the NUL fills the 47-byte
    // buffer exactly. The "!" typed next is the 47th character and must be dropped.
    const std::string full = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRST";  // 46
    ASSERT_EQ(full.size(), 46u);
    Answer typed = find(text(full + "!") + Keys{keys::Enter});
    EXPECT_EQ(typed.accepted, 1);
    EXPECT_EQ(typed.text, full);

    // A full field ignores more characters rather than pushing text out.
    Answer inserted = find(text(full) + Keys{keys::Home} + text("Z") + Keys{keys::Enter});
    // Had the insertion pushed text out, the result would begin with Z and have lost its final T.
    EXPECT_EQ(inserted.text, full);
}

TEST_F(PromptEditor, EditingKeys) {
    // Each row is traced from an empty field with the cursor at its start. For the default text:
    // "9" is typed, Ins replaces it with "9201" and puts the cursor at the end, so the "1" typed
    // next gives "92011". The ignored extended keys come before any text, so that row shows only
    // that they add nothing.
    const std::vector<Edit> edits = {
        // clang-format off
        {"Home then typing inserts at the start", text("abc") + Keys{keys::Home} + text("XY"), nullptr, 47, "XYabc"},
        {"Left and Right move within the text", text("ac") + Keys{keys::Left} + text("b") + Keys{keys::Right, keys::Right} + text("d"), nullptr, 47, "abcd"},
        {"End after Home", text("ab") + Keys{keys::Home, keys::End} + text("c"), nullptr, 47, "abc"},
        {"Backspace removes before the cursor", text("abc") + Keys{keys::Left, keys::Backspace}, nullptr, 47, "ac"},
        {"Backspace at the start does nothing", text("ab") + Keys{keys::Home, keys::Backspace}, nullptr, 47, "ab"},
        {"Ctrl-U empties the field", text("abc") + Keys{keys::CtrlU} + text("d"), nullptr, 47, "d"},
        {"Ins without a default text does nothing", text("ab") + Keys{keys::Ins}, nullptr, 47, "ab"},
        {"Ins with an empty default text does nothing", text("ab") + Keys{keys::Ins}, "", 47, "ab"},
        {"Ins brings the default text", text("9") + Keys{keys::Ins} + text("1"), "9201", 47, "92011"},
        {"the default text is cut to the field", Keys{keys::Ins}, "12345678", 7, "123456"},
        {"other extended keys are ignored", Keys{0x5300, keys::F1, 0x00FF} + text("a"), nullptr, 47, "a"},
        {"Tab is an ordinary character", text("a\tb"), nullptr, 47, "a\tb"},
        {"a small buffer limits the field", text("92010199"), nullptr, 7, "920101"},
        // clang-format on
    };
    expectEdits(datePrompt, edits);
}

// Delete takes the character under the cursor and leaves the cursor where it
// is: an X typed afterwards shows where it stayed.
TEST_F(PromptEditor, DeleteRemovesTheCharacterUnderTheCursor) {
    struct Case {
        const char* name;
        Keys keys;
        std::string field;  // what the field shows after the keys
        std::string typed;  // the text once X is typed as well
    };
    // In "cursor in the middle" the cursor stands after d; two Lefts put it on c, Del leaves
    // "abd", and X goes in where c was: "abXd". In the repeated case the first two Dels take b and
    // c, and the third finds nothing under the cursor.
    const Case cases[] = {
        // clang-format off
        {"cursor at the start", text("abc") + Keys{keys::Home, keys::Del}, "bc", "Xbc"},
        {"cursor in the middle", text("abcd") + Keys{keys::Left, keys::Left, keys::Del}, "abd", "abXd"},
        {"cursor at the end does nothing", text("abc") + Keys{keys::Del}, "abc", "abcX"},
        {"an empty line", Keys{keys::Del}, "", "X"},
        {"after Home and Right", text("abc") + Keys{keys::Home, keys::Right, keys::Del}, "ac", "aXc"},
        {"after Left at the end", text("abc") + Keys{keys::Left, keys::Del}, "ab", "abX"},
        {"repeated to the end of the text", text("abc") + Keys{keys::Left, keys::Left, keys::Del, keys::Del, keys::Del}, "a", "aX"},
        {"then Backspace", text("abc") + Keys{keys::Left, keys::Del, keys::Backspace}, "a", "aX"},
        {"a recalled entry", Keys{keys::Up, keys::Home, keys::Del}, "ecalled", "Xecalled"},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (recall_) removeStringNode(&recall_);
        // The list is rebuilt for each case because the find below adds its own result. Otherwise
        // Up in "a recalled entry" would bring back the text of the case before it.
        enter({"recalled"});
        EXPECT_EQ(fieldAfter(c.keys), c.field);  // no stale character behind the text
        EXPECT_EQ(find(c.keys + text("X") + Keys{keys::Enter}).text, c.typed);
    }

    // A full field takes a character again once one is deleted.
    const std::string full(46, 'a');
    // 46 characters fill the field, Home and Del make room for one, and Z takes that place at the
    // start. The result is Z followed by 45 letters a.
    Answer refilled =
        find(text(full) + Keys{keys::Home, keys::Del} + text("Z") + Keys{keys::Enter});
    EXPECT_EQ(refilled.text, "Z" + full.substr(1));

    // The date prompt (editLine on its own, no recall list) edits alike.
    push(text("920101") + Keys{keys::Home, keys::Del, keys::End, keys::Del, keys::Enter});
    char date[7];
    // Home and Del turn "920101" into "20101"; End and Del then change nothing, since no character
    // is under the cursor there.
    EXPECT_EQ(editLine(messageWindow, datePrompt, nullptr, nullptr, date, sizeof date), 1);
    EXPECT_STREQ(date, "20101");
}

TEST_F(PromptEditor, FirstUseHasNothingToRecall) {
    // Up and Down come before any entry exists. The prompt has by then made a list that holds just
    // the empty entry, so neither key has anywhere to go.
    Answer o = find(Keys{keys::Up, keys::Down, keys::Enter});
    EXPECT_EQ(o.text, "");
    EXPECT_EQ(statusCode, 3000);  // and empty input is refused
    EXPECT_EQ(entries(), std::vector<std::string>{""});
}

TEST_F(PromptEditor, EntriesRemembered) {
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> expected;
    };
    // A text is compared with the newest entry only: "abc" twice in a row is kept once, but "abc",
    // "def", "abc" keeps both copies. The comparison is by exact case.
    const Case cases[] = {
        {"same text twice in a row", {"abc", "abc"}, {"abc", ""}},
        {"equal entries further apart", {"abc", "def", "abc"}, {"abc", "def", "abc", ""}},
        {"case matters", {"abc", "ABC"}, {"abc", "ABC", ""}},
        {"empty input is not remembered", {"abc", ""}, {"abc", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (recall_) removeStringNode(&recall_);
        enter(c.inputs);
        EXPECT_EQ(entries(), c.expected);
    }
}

TEST_F(PromptEditor, RecallKeepsTheNewest19) {
    std::vector<std::string> inputs;
    for (int i = 1; i <= 20; ++i) inputs.push_back("entry" + std::to_string(i));
    enter(inputs);
    // Twenty texts are entered and the oldest, entry1, is dropped. The empty entry comes on top of
    // the 19, so the chain holds 20 nodes.
    std::vector<std::string> expected(inputs.begin() + 1, inputs.end());
    expected.push_back("");
    EXPECT_EQ(entries(), expected);

    // Up starts from the empty entry: the first press shows entry20, the 18th entry3 and the 19th
    // entry2. Further presses stay at entry2 instead of wrapping round.
    EXPECT_EQ(fieldAfter(Keys(19, keys::Up)), "entry2");
    EXPECT_EQ(fieldAfter(Keys(30, keys::Up)), "entry2");
    EXPECT_EQ(fieldAfter(Keys(18, keys::Up)), "entry3");
}

TEST_F(PromptEditor, RecallMoves) {
    struct Case {
        const char* name;
        Keys keys;
        std::string expected;
    };
    // "one" and "two" are in the list, and the prompt starts on the empty entry after them. In the
    // last case Up shows "two", Left puts the cursor on o, and Backspace takes the w, leaving
    // "to".
    const Case cases[] = {
        {"Up recalls the newest", Keys{keys::Up}, "two"},
        {"Up Up Down shows the newer one", Keys{keys::Up, keys::Up, keys::Down}, "two"},
        {"recall replaces typed text", text("typed") + Keys{keys::Up, keys::Up}, "one"},
        {"Down from the newest empties the field", Keys{keys::Up, keys::Down}, ""},
        {"Down at the empty entry does nothing", text("x") + Keys{keys::Down}, "x"},
        {"a recalled entry can be edited", Keys{keys::Up, keys::Left, keys::Backspace}, "to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (recall_) removeStringNode(&recall_);
        // Every find below may add an entry, so the list is built again to have "two" as its
        // newest text in each case.
        enter({"one", "two"});
        Answer o = find(c.keys + Keys{keys::Enter});
        EXPECT_EQ(o.text, c.expected);
    }
}

TEST_F(PromptEditor, EditedRecalledEntryIsAddedAndTheRecalledStays) {
    enter({"abc"});
    // Editing a recalled text works on a copy in the field: "abc" stays in the list and "abcd" is
    // added after it as the newest.
    EXPECT_EQ(find(Keys{keys::Up} + text("d") + Keys{keys::Enter}).text, "abcd");
    EXPECT_EQ(entries(), (std::vector<std::string>{"abc", "abcd", ""}));
    // and every use starts from the newest again
    EXPECT_EQ(find(Keys{keys::Up, keys::Enter}).text, "abcd");
}

TEST_F(PromptEditor, Cancelling) {
    enter({"abc"});
    // ESC discards the typed text altogether: the buffer is empty, statusCode says cancelled, and
    // "xyz" is not remembered.
    Answer escaped = find(text("xyz") + Keys{keys::Esc});
    EXPECT_EQ(escaped.accepted, 0);
    EXPECT_EQ(escaped.text, "");
    EXPECT_EQ(statusCode, 3000);
    EXPECT_EQ(entries(), (std::vector<std::string>{"abc", ""}));

    statusCode = 0;
    Answer empty = find(Keys{keys::Enter});
    EXPECT_EQ(empty.accepted, 1);
    EXPECT_EQ(statusCode, 3000);  // refused at the Find prompt

    statusCode = 0;
    // The date prompt gets a list of its own. Its last argument is false, so empty input passes
    // without touching statusCode.
    Node* dateRecall = nullptr;
    push(Keys{keys::Enter});
    char date[7];
    EXPECT_EQ(promptForText(date, sizeof date, &dateRecall, datePrompt, false), 1);
    EXPECT_EQ(statusCode, 0);  // accepted at the date prompt
    EXPECT_STREQ(date, "");
    while (dateRecall) removeStringNode(&dateRecall);
}

TEST_F(PromptEditor, FailedAllocationOnlyForgets) {
    faults::arm(faults::Kind::Allocate, 1, 0, true);
    // With no memory for the list the prompt still works: Up has nothing to recall and leaves the
    // typed "abc" alone, and recall_ stays null.
    Answer noList = find(text("abc") + Keys{keys::Up, keys::Enter});
    EXPECT_EQ(noList.text, "abc");
    EXPECT_EQ(recall_, nullptr);
    faults::clear();

    enter({"abc"});
    // Now the list exists and only the new entry cannot be allocated. The answer "def" is still
    // returned, and the list keeps what it had.
    faults::arm(faults::Kind::Allocate, 1, 0, true);
    EXPECT_EQ(find(text("def") + Keys{keys::Enter}).text, "def");
    faults::clear();
    EXPECT_EQ(entries(), (std::vector<std::string>{"abc", ""}));
}

TEST_F(PromptEditor, CursorShownOnlyWhileAKeyIsAwaited) {
    showCursor(false);
    push(text("ab") + Keys{keys::Left});
    char buffer[47];
    EXPECT_THROW(promptForText(buffer, sizeof buffer, &recall_, findPrompt, true),
                 headless::KeysExhausted);
    EXPECT_TRUE(headless::cursorVisible());
    EXPECT_EQ(headless::cursorRow(), messageWindow.row);
    // Columns count from 1. The prompt takes 19, so a is in column 20 and b in 21; after one Left
    // the cursor stands on b.
    EXPECT_EQ(headless::cursorColumn(), static_cast<int>(std::strlen(findPrompt)) + 1 + 1);
    EXPECT_EQ(headless::rowText(messageWindow.row),
              std::string(findPrompt) + "ab" + std::string(80 - 19 - 2, ' '));
    EXPECT_EQ(trimmed(headless::rowText(legendWindow.row)), "  ESC-Cancel  \x18\x19-Recall");

    // The editor must put back the state it found, whichever that was, and not simply hide the
    // cursor at the end. The state is set afresh before each of the two calls, so that each is
    // judged alone.
    for (bool visible : {false, true}) {
        SCOPED_TRACE(visible ? "visible before" : "hidden before");
        showCursor(visible);
        push(text("x") + Keys{keys::Enter});
        editLine(messageWindow, findPrompt, nullptr, nullptr, buffer, sizeof buffer);
        EXPECT_EQ(headless::cursorVisible(), visible);
        showCursor(visible);
        push(Keys{'y'});
        askYesNo("Question (N/Y)? ");
        EXPECT_EQ(headless::cursorVisible(), visible);
    }
}

TEST_F(PromptEditor, YesNoQuestions) {
    struct Case {
        const char* name;
        Key key;
        int answer;
        int16_t status;
    };
    // The return value alone does not tell "no" from a cancelled question, as both are 0. A caller
    // has to look at statusCode, which stays 0 for n and N and becomes 3000 for any other key
    // except y and Y.
    const Case cases[] = {
        {"y", 'y', 1, 0},
        {"Y", 'Y', 1, 0},
        {"n", 'n', 0, 0},
        {"N", 'N', 0, 0},
        {"ENTER", keys::Enter, 0, 3000},
        {"ESC", keys::Esc, 0, 3000},
        {"F1", keys::F1, 0, 3000},
        {"other letter", 'x', 0, 3000},
        // an extended key whose scan code would read as a letter
        {"extended key", 0x1500, 0, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statusCode = 0;
        headless::pushKeys({c.key});
        EXPECT_EQ(askYesNo("Want to rewrite this index file (N/Y)? "), c.answer);
        EXPECT_EQ(statusCode, c.status);
        EXPECT_EQ(trimmed(headless::rowText(messageWindow.row)), "");
    }

    // Keys typed at once (ESC, ESC, y): each question takes one, the rest
    // stay queued.
    statusCode = 0;
    // The first ESC answers the first question and leaves two keys, the second ESC the next one,
    // and y the third. A question that emptied the queue would lose the y.
    headless::pushKeys({keys::Esc, keys::Esc, 'y'});
    EXPECT_EQ(askYesNo("Want to rewrite this index file (N/Y)? "), 0);
    EXPECT_EQ(statusCode, 3000);
    EXPECT_EQ(headless::keysLeft(), 2u);
    EXPECT_EQ(askYesNo("Want to rewrite this index file (N/Y)? "), 0);
    EXPECT_EQ(askYesNo("Want to rewrite this index file (N/Y)? "), 1);
    EXPECT_EQ(headless::keysLeft(), 0u);

    const std::string question = "Append to existing log file (N/Y)? ";
    // The queue is empty now, so the question is left standing on the screen where its row, cursor
    // and legend can be read.
    EXPECT_THROW(askYesNo(question.c_str()), headless::KeysExhausted);
    EXPECT_EQ(headless::rowText(messageWindow.row).substr(0, question.size()), question);
    EXPECT_EQ(headless::cursorColumn(), static_cast<int>(question.size()) + 1);
    EXPECT_TRUE(headless::cursorVisible());
    EXPECT_EQ(trimmed(headless::rowText(legendWindow.row)), "  ESC-Cancel");
}

// A UTF-8 catalogue: the editor moves, deletes and shows by whole
// characters (a character with its combining marks), and the text it keeps
// is UTF-8 within the field's bytes.
TEST_F(PromptEditor, Utf8TextByWholeCharacters) {
    catalogueCharset = Charset::Utf8;
    // e is one character of two bytes and one cell, wide one of three bytes and two cells, and
    // mark a plain letter followed by a combining accent: three bytes that share one cell.
    const std::string e = "\xc3\xa9", wide = "\xe4\xb8\xad", mark = "e\xcc\x81";
    // 45 bytes leave one free in a 46-byte field. The two-byte e does not fit and is left out
    // whole, while the b after it still does.
    const std::string full(45, 'a');
    // In the broken-character row, Left arrives when only the first of two bytes has been typed,
    // so that byte is dropped. The second byte is then a stray one and is dropped as well, and b
    // lands before a. In the last row, 4 bytes leave 3 for text: "ab" fits, the three-byte sign
    // after it does not.
    const std::vector<Edit> edits = {
        // clang-format off
        {"Backspace takes a whole wide character", text("a" + e + wide) + Keys{keys::Backspace}, nullptr, 47, "a" + e},
        {"Left steps over a whole character", text("a" + e + wide) + Keys{keys::Left, keys::Backspace}, nullptr, 47, "a" + wide},
        {"Right steps over a whole character", text("a" + e + wide) + Keys{keys::Home, keys::Right, keys::Right} + text("x"), nullptr, 47, "a" + e + "x" + wide},
        {"a mark goes with its character", text(mark + "x") + Keys{keys::Left, keys::Left} + text("y"), nullptr, 47, "y" + mark + "x"},
        {"Backspace takes a character with its mark", text("a" + mark) + Keys{keys::Backspace}, nullptr, 47, "a"},
        {"Delete takes a whole wide character", text("a" + wide + e) + Keys{keys::Home, keys::Right, keys::Del}, nullptr, 47, "a" + e},
        {"Delete takes a character with its mark", text(mark + "x") + Keys{keys::Home, keys::Del}, nullptr, 47, "x"},
        {"a character that does not fit whole is left out", text(full + e + "b"), nullptr, 47, full + "b"},
        {"a character's bytes broken by another key are dropped", text("a\xc3") + Keys{keys::Left} + text("\xa9" "b"), nullptr, 47, "ba"},
        {"a stray continuation byte is dropped", text("\xa9" "a"), nullptr, 47, "a"},
        {"the default text is cut at a whole character", Keys{keys::Ins}, "ab\xe2\x82\xac", 4, "ab"},
        // clang-format on
    };
    expectEdits(findPrompt, edits);

    // The echo: each character in its cells, the cursor on the cell after
    // the text.
    push(text("a" + e + wide + mark));
    char buffer[47];
    EXPECT_THROW(editLine(messageWindow, findPrompt, nullptr, nullptr, buffer, sizeof buffer),
                 headless::KeysExhausted);
    const int promptLength = static_cast<int>(std::strlen(findPrompt));
    const std::string echo = "a" + e + wide + mark + " ";
    EXPECT_EQ(headless::rowUtf8(messageWindow.row).substr(promptLength, echo.size()), echo);
    // The text takes 1 + 1 + 2 + 1 = 5 cells for its 9 bytes, so the cursor is 5 columns past the
    // field's first one.
    EXPECT_EQ(headless::cursorColumn(), promptLength + 1 + 5);
    // The character set is global, and the other tests here expect single-byte text.
    catalogueCharset = Charset::Cp437;
}

}  // namespace
