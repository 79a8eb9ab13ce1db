// The scrolling list view on the headless screen: which rows a key shows,
// which it repaints and whether the window scrolls, for a five-node chain in
// a window of three rows; empty and short chains; the painted width; lists
// longer than a 16-bit count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/nodes.h"
#include "listview/listview.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"

namespace headless = platform::headless;

namespace {

constexpr int firstRow = 3;  // screen row of the window's first row
// An attribute byte holds the background in its upper four bits and the foreground in the lower
// four, so the window's colours 11 on 0 give 0x0B.
constexpr int normal = 0x0B;
// The bar's colours, set in start() as foreground 0 on background 3, give 3 << 4 | 0 = 0x30.
constexpr int highlight = 0x30;

// A chain of plain nodes over copies of the texts.
struct Chain {
    // Inside the constructor the plain name texts means the parameter, not the member. The node
    // vector gets its full size here and never grows, so the addresses linked below and compared
    // by the tests stay valid.
    explicit Chain(const std::vector<std::string>& texts) : texts(texts), nodes(texts.size()) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
            // The pointer must lead into the member's copy: the argument is often a temporary that
            // is gone once the constructor returns. For the same reason a Chain has to outlive the
            // list that walks it.
            nodes[i].text = this->texts[i].data();
        }
    }
    Node* first() { return nodes.empty() ? nullptr : &nodes[0]; }
    std::vector<std::string> texts;
    std::vector<Node> nodes;
};

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        detectDisplay();
    }

    // Set up on the chain and fully painted, as a screen does on entry.
    void start(Node* first, int height = 3, int width = 42, bool selectOnLetter = false) {
        // The cast is needed because brace initialisation refuses to narrow an int.
        window_ = {firstRow, static_cast<int16_t>(height), 11, 0};
        initListView(&list_, &window_, first, selectOnLetter, width);
        // The bar's colours are set before the refresh, so the first paint already shows the 0x30
        // bar that the tests look for.
        list_.highlightForeground = 0;
        list_.highlightBackground = 3;
        refreshListView(&list_);
    }
    // Fills every cell of the window's rows with '#'.
    void scribble() const {
        // The marks are written over all 80 columns in colours 7 on 0, so a cell nobody repaints
        // keeps both the '#' and the attribute 0x07.
        for (int r = 0; r < window_.height; ++r)
            writeString(firstRow + r, 1, 7, 0, std::string(80, '#').c_str());
    }
    // The text shown on window row r (1-based) without the leading blank and
    // the padding; "#" when the row still holds the scribble.
    static std::string shown(int r, int width = 42) {
        // The row is cut to the list's width first, because the marks to the right of a 42-column
        // list stay and would make each row look untouched. No text in these tests may contain a
        // '#' itself.
        std::string row = headless::rowText(firstRow + r - 1).substr(0, static_cast<size_t>(width));
        if (row.find('#') != std::string::npos) return "#";
        // For " Apple" and its padding the last non-blank is at index 5, and five characters from
        // index 1 give "Apple". A blank row has no such index and gives an empty string.
        size_t end = row.find_last_not_of(' ');
        return end == std::string::npos ? "" : row.substr(1, end);
    }

    ListView list_;
    ScreenWindow window_ = {firstRow, 3, 11, 0};
};

// A row as drawListRow paints it: a blank, then the text, `width` wide.
std::string listRow(const std::string& text, size_t width) {
    std::string row = " " + text;
    // This pads short texts and cuts long ones: 200 letters at width 80 leave the blank and 79
    // letters.
    row.resize(width, ' ');
    return row;
}

// Two texts start with a d and none is in upper-case D for both, so the letter keys have a second
// match to step on to and their disregard of case shows.
const std::vector<std::string> fiveTexts = {"Apple", "bread", "Dates", "dough", "Eggs"};

// Page down from the top row goes from index 0 to 3 and leaves a blank third row, while from row
// two it brings index 1 to the top. A letter looks on from the current node and wraps round, so
// 'b' pressed on the last node finds index 1.
TEST_F(ListViewTest, KeysOnFiveNodesInThreeRows) {
    struct Case {
        const char* name;
        std::vector<Key> before;  // keys that lead to the starting position
        Key key;
        bool selectOnLetter;
        std::vector<std::string> rows;  // what the window shows afterwards
        int highlightedRow;             // 1-3
        long index;
        // Row digits in ascending order, such as "23"; an empty string means that the key painted
        // nothing.
        std::string repainted;  // window rows rewritten by the key
        long scrolls;           // video BIOS scroll calls
        // This is the key itself, except that a letter with a match becomes Enter when
        // selectOnLetter is on, even if the match is the current node.
        Key returned;
    } cases[] = {
        // clang-format off
        {"Down", {}, keys::Down, false, {"Apple", "bread", "Dates"}, 2, 1, "12", 0, keys::Down},
        {"DownTwice", {keys::Down}, keys::Down, false, {"Apple", "bread", "Dates"}, 3, 2, "23", 0, keys::Down},
        {"DownThirdScrolls", {keys::Down, keys::Down}, keys::Down, false, {"bread", "Dates", "dough"}, 3, 3, "23", 1, keys::Down},
        {"End", {}, keys::End, false, {"Dates", "dough", "Eggs"}, 3, 4, "123", 1, keys::End},
        {"HomeFromLast", {keys::End}, keys::Home, false, {"Apple", "bread", "Dates"}, 1, 0, "123", 1, keys::Home},
        {"PgDnFromTop", {}, keys::PgDn, false, {"dough", "Eggs", ""}, 1, 3, "123", 0, keys::PgDn},
        {"PgDnAgainToLast", {keys::PgDn}, keys::PgDn, false, {"dough", "Eggs", ""}, 2, 4, "12", 0, keys::PgDn},
        {"PgDnFromRowTwo", {keys::Down}, keys::PgDn, false, {"bread", "Dates", "dough"}, 1, 1, "123", 0, keys::PgDn},
        {"PgUpToTopRow", {keys::PgDn, keys::PgDn}, keys::PgUp, false, {"dough", "Eggs", ""}, 1, 3, "12", 0, keys::PgUp},
        {"PgUpAgainFromTop", {keys::PgDn, keys::PgDn, keys::PgUp}, keys::PgUp, false, {"Apple", "bread", "Dates"}, 1, 0, "123", 0, keys::PgUp},
        {"UpAtFirst", {}, keys::Up, false, {"Apple", "bread", "Dates"}, 1, 0, "", 0, keys::Up},
        {"DownAtLast", {keys::End}, keys::Down, false, {"Dates", "dough", "Eggs"}, 3, 4, "", 0, keys::Down},
        {"LetterLower", {}, 'd', false, {"Apple", "bread", "Dates"}, 3, 2, "123", 0, 'd'},
        {"LetterUpper", {}, 'D', false, {"Apple", "bread", "Dates"}, 3, 2, "123", 0, 'D'},
        {"LetterNextOfTwo", {'d'}, 'd', false, {"bread", "Dates", "dough"}, 3, 3, "23", 1, 'd'},
        {"LetterNoMatch", {}, 'z', false, {"Apple", "bread", "Dates"}, 1, 0, "", 0, 'z'},
        {"LetterSelects", {}, 'd', true, {"Apple", "bread", "Dates"}, 3, 2, "123", 0, keys::Enter},
        {"LetterOnlyCurrent", {}, 'a', true, {"Apple", "bread", "Dates"}, 1, 0, "", 0, keys::Enter},
        {"LetterWrapsBackThree", {keys::End}, 'b', false, {"bread", "Dates", "dough"}, 1, 1, "123", 1, 'b'},
        {"ExtendedKey", {}, keys::F1, true, {"Apple", "bread", "Dates"}, 1, 0, "", 0, keys::F1},
        // clang-format on
    };
    for (const Case& c : cases) {
        // Each case runs twice from a fresh screen. The plain run checks texts, colours and list
        // state; the marked run only finds which rows were rewritten, as the marks would spoil the
        // texts.
        for (bool marked : {false, true}) {
            headless::reset();
            detectDisplay();
            Chain chain(fiveTexts);
            start(chain.first(), 3, 42, c.selectOnLetter);
            for (Key k : c.before) listViewKey(&list_, k);
            // The marks go on after the leading keys, so only the key under test can remove them.
            // Rows that a scroll merely moves keep their marks: the third Down scrolls, yet only
            // rows 2 and 3 count as repainted.
            if (marked) scribble();
            // The count is taken after the setup, whose own calls must not be charged to the key.
            long calls = headless::biosCalls();
            Key returned = listViewKey(&list_, c.key);
            if (marked) {
                std::string repainted;
                for (int r = 1; r <= 3; ++r)
                    if (shown(r) != "#") repainted += static_cast<char>('0' + r);
                EXPECT_EQ(repainted, c.repainted) << c.name;
                continue;
            }
            EXPECT_EQ(headless::biosCalls() - calls, c.scrolls) << c.name;
            EXPECT_EQ(returned, c.returned) << c.name;
            for (int r = 1; r <= 3; ++r) {
                EXPECT_EQ(shown(r), c.rows[static_cast<size_t>(r - 1)]) << c.name << " row " << r;
                int attribute = r == c.highlightedRow ? highlight : normal;
                // Checking column 1 here and column 42 below shows that the bar spans the whole
                // width of the list.
                EXPECT_EQ(headless::attributeAt(firstRow + r - 1, 1), attribute)
                    << c.name << " row " << r;
                EXPECT_EQ(headless::attributeAt(firstRow + r - 1, 42), attribute)
                    << c.name << " row " << r;
            }
            EXPECT_EQ(list_.index, c.index) << c.name;
            EXPECT_EQ(list_.cursorRow, c.highlightedRow) << c.name;
            EXPECT_EQ(asNode(list_.current), &chain.nodes[static_cast<size_t>(c.index)]) << c.name;
            // A key is carried out in full at once and leaves no deferred move for a later
            // refresh.
            EXPECT_EQ(list_.pendingMove, 0) << c.name;
        }
    }
}

TEST_F(ListViewTest, EmptyChainClearsTheWindowAndPassesKeysOn) {
    // scribble() takes the number of rows from window_, so the window is set before start() would
    // do it.
    window_ = {firstRow, 3, 11, 0};
    scribble();
    start(nullptr);
    for (int r = 1; r <= 3; ++r) {
        // With no nodes the whole screen row is cleared, all 80 columns, although the list itself
        // is only 42 wide.
        EXPECT_EQ(headless::rowText(firstRow + r - 1), std::string(80, ' ')) << r;
        EXPECT_EQ(headless::attributeAt(firstRow + r - 1, 80), normal) << r;
    }
    for (Key k : {keys::Down, keys::Up, keys::End, keys::Home, keys::PgDn, keys::PgUp, Key('a'),
                  keys::Enter})
        EXPECT_EQ(listViewKey(&list_, k), k);
    EXPECT_EQ(asNode(list_.current), nullptr);
    EXPECT_EQ(list_.index, 0);
}

TEST_F(ListViewTest, ShortChainPaintsTheMissingRowsBlank) {
    Chain chain({"Apple", "bread"});
    window_ = {firstRow, 3, 11, 0};
    scribble();
    start(chain.first());
    EXPECT_EQ(shown(1), "Apple");
    EXPECT_EQ(shown(2), "bread");
    // The row is compared in full instead of through shown(), so the exact width of the blank
    // stretch is checked. The attributes below show that a row without a node is painted in the
    // normal colour.
    EXPECT_EQ(headless::rowText(firstRow + 2).substr(0, 42), std::string(42, ' '));
    for (int column : {1, 42}) EXPECT_EQ(headless::attributeAt(firstRow + 2, column), normal);
    // End on a chain that fits the window moves the bar without scrolling.
    long calls = headless::biosCalls();
    listViewKey(&list_, keys::End);
    EXPECT_EQ(headless::biosCalls(), calls);
    EXPECT_EQ(list_.cursorRow, 2);
}

TEST_F(ListViewTest, PaintsOnlyItsWidth) {
    const std::string longText(200, 'x');
    struct Case {
        const char* name;
        int width;
        std::string text;
    } cases[] = {
        {"DirectoryList", 42, "Apple"},
        {"FileList", 80, "Apple"},
        {"TextLongerThanTheRowBuffer", 80, longText},
    };
    for (const Case& c : cases) {
        Chain chain({c.text});
        window_ = {firstRow, 3, 11, 0};
        // The marks must be there before the first paint, since it is their survival to the right
        // of the list that is tested.
        scribble();
        start(chain.first(), 3, c.width);
        std::string row = headless::rowText(firstRow);
        std::string painted = listRow(c.text, static_cast<size_t>(c.width));
        EXPECT_EQ(row.substr(0, static_cast<size_t>(c.width)), painted) << c.name;
        // At width 42 this expects 38 marks, at width 80 none.
        EXPECT_EQ(row.substr(static_cast<size_t>(c.width)),
                  std::string(80 - static_cast<size_t>(c.width), '#'))
            << c.name;
        // attributeAt counts columns from 1, so c.width is the last column of the list and c.width
        // + 1 the first one outside it.
        EXPECT_EQ(headless::attributeAt(firstRow, c.width), highlight) << c.name;
        if (c.width < 80) {
            EXPECT_EQ(headless::attributeAt(firstRow, c.width + 1), 0x07) << c.name;
        }
    }
}

TEST_F(ListViewTest, HomeAndEndReachTheEndsOfAVeryLongList) {
    // 40000 nodes put the last index, 39999, above 32767, the largest value of a signed 16-bit
    // count.
    std::vector<std::string> texts(40000);
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "Node " + std::to_string(i + 1);
    Chain chain(texts);
    start(chain.first(), 21, 80);
    listViewKey(&list_, keys::End);
    EXPECT_EQ(asNode(list_.current), &chain.nodes.back());
    EXPECT_EQ(list_.index, 39999);
    EXPECT_EQ(list_.cursorRow, 21);
    EXPECT_EQ(shown(21, 80), "Node 40000");
    // With the last node on row 21 the top row lies 20 nodes earlier: 40000 - 20 = 39980.
    EXPECT_EQ(shown(1, 80), "Node 39980");
    listViewKey(&list_, keys::Home);
    EXPECT_EQ(asNode(list_.current), chain.first());
    EXPECT_EQ(list_.index, 0);
    EXPECT_EQ(shown(1, 80), "Node 1");
    // A deferred move crosses as far.
    moveListView(&list_, 39999);
    refreshListView(&list_);
    EXPECT_EQ(list_.index, 39999);
    EXPECT_EQ(shown(21, 80), "Node 40000");
}

TEST_F(ListViewTest, DeferredMovesStopAtTheEnds) {
    struct Case {
        const char* name;
        // The moves are all requested before a single refresh. For {4, -1} the net move of 3 would
        // end on row 3 below "bread"; the expected row 2 below "Dates" shows that the first move
        // counts in full before the second steps back.
        std::vector<long> moves;
        long index;
        int cursorRow;
        std::vector<std::string> rows;
    } cases[] = {
        {"ForwardTwo", {2}, 2, 3, {"Apple", "bread", "Dates"}},
        {"PastTheEnd", {9}, 4, 3, {"Dates", "dough", "Eggs"}},
        {"BackPastTheStart", {4, -9}, 0, 1, {"Apple", "bread", "Dates"}},
        {"BackOneFromTheEnd", {4, -1}, 3, 2, {"Dates", "dough", "Eggs"}},
        {"Nothing", {0}, 0, 1, {"Apple", "bread", "Dates"}},
    };
    for (const Case& c : cases) {
        Chain chain(fiveTexts);
        start(chain.first());
        // Moves beyond either end stop there: 9 from index 0 ends at 4, and -9 from index 4 ends
        // at 0.
        for (long m : c.moves) moveListView(&list_, m);
        refreshListView(&list_);
        EXPECT_EQ(list_.index, c.index) << c.name;
        EXPECT_EQ(list_.cursorRow, c.cursorRow) << c.name;
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(shown(r), c.rows[static_cast<size_t>(r - 1)]) << c.name << r;
        EXPECT_EQ(headless::attributeAt(firstRow + c.cursorRow - 1, 2), highlight) << c.name;
    }
}

}  // namespace
