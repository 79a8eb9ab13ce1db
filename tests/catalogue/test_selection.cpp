// The date selection: the selection rule, the views relinked from the
// master chains, and the Select command on both list screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/index.h"
#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "frame/status.h"
#include "frame/title.h"
#include "listview/listview.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "ui/colors.h"
#include "ui/scenario.h"

namespace {

using scenario::listRow;
using scenario::rtrim;
using scenario::statusLine;
using scenario::trimmed;
using scenario::waitedForKey;

// The selection is a lower bound, compared byte by byte with the stored date. When one text runs
// out first, the shorter counts as lower: "920000" passes "92" because it goes on after the equal
// prefix, while "9" fails because it ends inside it. An empty date therefore passes only the empty
// selection.
TEST(SelectionRule, ComparesBytewiseWithAPrefixLower) {
    struct Case {
        const char* name;
        const char* selection;
        const char* date;
        bool passes;
    } cases[] = {
        {"EmptyPassesAll", "", "930101", true},
        {"EmptyPassesEmpty", "", "", true},
        {"YearPrefixSameYear", "92", "920000", true},
        {"YearPrefixLaterYear", "92", "930101", true},
        {"YearPrefixEarlierYear", "92", "919999", false},
        {"DateIsAPrefixOfTheSelection", "92", "9", false},
        {"FullDateEqual", "930101", "930101", true},
        {"FullDateOneDayEarlier", "930101", "930100", false},
        {"EmptyDateFailsASelection", "92", "", false},
        {"LetterAboveDigits", "A", "999999", false},
        {"HighBytesAreAboveDigits", "99", "\x82", true},
    };
    // This test has no fixture to reset the global selection, so it saves the bytes and puts them
    // back at the end. The checks in the loop are EXPECT, not ASSERT, so that a failing case still
    // reaches the restore.
    char saved[7];
    std::memcpy(saved, selectionDate, sizeof saved);
    for (const Case& c : cases) {
        std::strcpy(selectionDate, c.selection);
        // The comparison has to be unsigned for the last case: byte 0x82 is above '9' (0x39), but
        // as a signed char it would be negative and the date would fail.
        EXPECT_EQ(passesSelection(c.date), c.passes) << c.name;
    }
    std::memcpy(selectionDate, saved, sizeof saved);
}

// Directory and file chains made in memory, the views built over them.
class SelectionViews : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::reset();
        detectDisplay();
        fitWindows(screenRows);
        statusCode = 0;
        selectionDate[0] = 0;
        // The global head and table are put aside and an empty table takes their place before the
        // first newDirNode, so the nodes made here never mix with entries that were there already.
        savedHead_ = directoryHead;
        savedTable_ = directoryTable;
        directoryTable = DirectoryTable();
        directoryHead = nullptr;
        for (auto [name, newest] : {std::pair{"ALPHA", "930101"}, std::pair{"BETA", "910505"},
                                    std::pair{"CHESS", "940202"}, std::pair{"NODATE", ""}}) {
            // Each call leaves directoryHead at the node just appended, which is why the record
            // can be filled through it straight away.
            ASSERT_EQ(newDirNode(&directoryHead), 0);
            std::strcpy(directoryHead->record.name, name);
            std::strcpy(directoryHead->record.newest, newest);
        }
        // The appends leave the head at NODATE, the last node, so it is moved back to ALPHA.
        directoryHead = firstDir(directoryHead);
        for (auto [name, date] : {std::pair{"ONE", "930101"}, std::pair{"TWO", "910101"},
                                  std::pair{"THREE", "920000"}, std::pair{"FOUR", ""}}) {
            ASSERT_EQ(newFileNode(&files_), 0);
            std::strcpy(files_->record.fileName, name);
            std::strcpy(files_->record.date, date);
            // The name is put in the text buffer too, because viewOf compares a node's text and
            // not its record.
            std::strcpy(files_->textBuffer, name);
        }
        // Rewound to ONE: the tests pass files_ as the start of the master chain and walk
        // masterNext from it, which would miss the earlier nodes from any other place.
        files_ = asFile(firstNode(asNode(files_)));
    }
    void TearDown() override {
        // The test's directories must be freed while directoryTable still describes them; only
        // then may the saved table and head come back.
        freeDirectoryChain(&directoryHead);
        directoryTable = savedTable_;
        directoryHead = savedHead_;
        freeFileChain(&files_);
        selectionDate[0] = 0;
        statusCode = 0;
        // The views are emptied because they may still point to nodes that have just been freed.
        directoryView = ListView();
        fileView = ListView();
    }

    // The view chain from first, its names; the prev links checked on the way.
    static std::string viewOf(Node* first) {
        std::string names;
        Node* before = nullptr;
        for (Node* n = first; n; before = n, n = n->next) {
            // The first node must have a null prev, so a dropped node still linked in front of the
            // view is caught as well.
            EXPECT_EQ(n->prev, before) << n->text;
            if (!names.empty()) names += ' ';
            names += n->text;
        }
        return names;
    }

    // The directory view from first, its names; the prev links checked on
    // the way.
    static std::string viewOf(DirNode* first) {
        std::string names;
        DirNode* before = nullptr;
        for (DirNode* d = first; d; before = d, d = nextDir(d)) {
            EXPECT_EQ(prevDir(d), before) << d->record.name;
            if (!names.empty()) names += ' ';
            names += d->record.name;
        }
        return names;
    }

    // The fixture owns this chain and frees it in TearDown, whichever of its nodes a selection has
    // left in the view.
    FileNode* files_ = nullptr;
    DirNode* savedHead_ = nullptr;
    DirectoryTable savedTable_;
};

// With "92", ALPHA (930101) and CHESS (940202) stay while BETA (910505) and NODATE (empty) go; of
// the files, ONE (930101) and THREE (920000) stay. Status 4002 stands for no directory left and
// 4003 for no file left, and one can occur without the other: "940202" still keeps CHESS but no
// file.
TEST_F(SelectionViews, RelinksBothChainsForEachSelection) {
    // Applied one after another on the same chains, so that a wider
    // selection has to bring back what a narrower one dropped.
    struct Case {
        const char* name;
        const char* selection;
        std::string directories;
        int16_t directoryStatus;
        std::string files;
        int16_t fileStatus;
    } cases[] = {
        {"Empty", "", "ALPHA BETA CHESS NODATE", 0, "ONE TWO THREE FOUR", 0},
        {"Year92", "92", "ALPHA CHESS", 0, "ONE THREE", 0},
        {"NarrowerFullDate", "940202", "CHESS", 0, "", 4003},
        {"WiderAgain", "9", "ALPHA BETA CHESS", 0, "ONE TWO THREE", 0},
        {"StartsWithALetter", "A", "", 4002, "", 4003},
        {"EmptyAfterNothing", "", "ALPHA BETA CHESS NODATE", 0, "ONE TWO THREE FOUR", 0},
    };
    for (const Case& c : cases) {
        std::strcpy(selectionDate, c.selection);
        statusCode = 0;
        // Starts at a value no selection can give, so a count left unset fails even where 0 is
        // expected.
        long count = -1;
        DirNode* first = selectDirectories(&count);
        EXPECT_EQ(viewOf(first), c.directories) << c.name;
        // The names are joined by single spaces, so "ALPHA CHESS" has one space and counts as 2.
        // The empty view needs its own branch, since the same sum would give 1.
        EXPECT_EQ(count, c.directories.empty()
                             ? 0
                             : std::count(c.directories.begin(), c.directories.end(), ' ') + 1)
            << c.name;
        EXPECT_EQ(statusCode, c.directoryStatus) << c.name;
        // Cleared again so that a 4002 from the directories cannot be mistaken for the result of
        // the file selection.
        statusCode = 0;
        // Always given the first node of the master chain, not the first one kept last time: nodes
        // dropped by a narrower selection can be reached only through the master links.
        FileNode* kept = selectFiles(files_, &count);
        EXPECT_EQ(viewOf(asNode(kept)), c.files) << c.name;
        EXPECT_EQ(count, c.files.empty() ? 0 : std::count(c.files.begin(), c.files.end(), ' ') + 1)
            << c.name;
        EXPECT_EQ(statusCode, c.fileStatus) << c.name;
        if (!kept) {
            // Nothing passes: no view link is left over from before.
            for (FileNode* f = files_; f; f = f->masterNext) {
                EXPECT_EQ(f->link.prev, nullptr) << c.name;
                EXPECT_EQ(f->link.next, nullptr) << c.name;
            }
        }
    }
}

TEST_F(SelectionViews, SelectFilesOnNoChain) {
    // A value other than 0 shows that the count is written even when there is no chain. The status
    // is the same as for a chain where nothing passes.
    long count = 7;
    EXPECT_EQ(selectFiles(nullptr, &count), nullptr);
    EXPECT_EQ(statusCode, 4003);
    EXPECT_EQ(count, 0);
}

TEST_F(SelectionViews, BuildsTheViewsWithTheListHighlight) {
    std::strcpy(selectionDate, "92");
    // The fixture's chain is lent to the global head for the build and taken back below, so that
    // the global does not keep pointing to nodes that TearDown frees.
    fileHead = files_;
    buildDirectoryView();
    buildFileView();
    fileHead = nullptr;
    EXPECT_EQ(directoryCount, 2);
    EXPECT_STREQ(asDir(directoryView.current)->record.name, "ALPHA");
    EXPECT_EQ(directoryView.width, 42);
    EXPECT_EQ(fileCount, 2);
    EXPECT_STREQ(asNode(fileView.current)->text, "ONE");
    EXPECT_EQ(fileView.width, 80);
    for (const ListView* view : {&directoryView, &fileView}) {
        EXPECT_EQ(view->index, 0);
        EXPECT_EQ(view->window, &listWindow);
        EXPECT_FALSE(view->selectOnLetter);
        EXPECT_EQ(view->highlightForeground, colorConfig.colors[ListHighlight][0]);
        EXPECT_EQ(view->highlightBackground, colorConfig.colors[ListHighlight][1]);
    }
    // Building again over a filled view must clear it: no date reaches "A", so the current node
    // becomes null and the count falls from 2 to 0.
    std::strcpy(selectionDate, "A");
    buildDirectoryView();
    EXPECT_EQ(statusCode, 4002);
    EXPECT_EQ(directoryView.current, nullptr);
    EXPECT_EQ(directoryCount, 0);
}

// ---------------------------------------------------------------------------
// The Select command, in the running program.

class SelectCommand : public scenario::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        writeCatalogue(scenario::sample::catalogue);
    }
    const std::string& alpha = scenario::sample::alpha;
    const std::string& beta = scenario::sample::beta;
    const std::string& chess = scenario::sample::chess;
};

TEST_F(SelectCommand, EmptyEntrySelectsEverythingAgain) {
    keys({keys::F2});
    type("92");
    keys({keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(platform::headless::rowText(1), statusLine(programTitle, 2, 1, "92"));
    // The directory text takes 42 columns and the 38 spaces fill the row to 80, so this also
    // checks that nothing else is left on the row.
    EXPECT_EQ(platform::headless::rowText(3), listRow(alpha, 42) + std::string(38, ' '));
    EXPECT_EQ(trimmed(4), rtrim(listRow(chess, 42)));

    keys({keys::F2, keys::Enter});
    // Resumes the list screen on the state the first run left, so the empty entry has a selection
    // of "92" to undo and BETA has to come back between the other two.
    ASSERT_EQ(resume(runDirectoryListScreen), waitedForKey);
    EXPECT_EQ(platform::headless::rowText(1), statusLine(programTitle, 3, 1));
    EXPECT_EQ(trimmed(3), rtrim(listRow(alpha, 42)));
    EXPECT_EQ(trimmed(4), rtrim(listRow(beta, 42)));
    EXPECT_EQ(trimmed(5), rtrim(listRow(chess, 42)));
    EXPECT_EQ(messageRow(), "");
}

// Both cases first select "92", which leaves ALPHA and CHESS, and move down to CHESS. Entering
// "99" then finds nothing, and the list is built again for "92" with the highlight on ALPHA. Esc
// leaves the list as it was, with CHESS still highlighted.
TEST_F(SelectCommand, OnTheDirectoryListKeepsTheOldSelectionWhenNothingWouldRemain) {
    struct Case {
        const char* name;
        std::vector<uint16_t> secondEntry;
        const char* message;
        long current;  // a rebuilt list starts at its first directory
    } cases[] = {
        {"LaterThanEveryDate", {'9', '9', keys::Enter}, "No directories selected", 1},
        {"EscAtThePrompt", {'9', keys::Esc}, "Command canceled", 2},
    };
    for (const Case& c : cases) {
        platform::headless::reset();
        keys({keys::F2, '9', '2', keys::Enter, keys::Down, keys::F2});
        keys(c.secondEntry);
        ASSERT_EQ(run(), waitedForKey) << c.name;
        EXPECT_EQ(messageRow(), c.message) << c.name;
        EXPECT_STREQ(selectionDate, "92") << c.name;
        EXPECT_EQ(directoryCount, 2) << c.name;
        EXPECT_EQ(trimmed(3), rtrim(listRow(alpha, 42))) << c.name;
        EXPECT_EQ(trimmed(4), rtrim(listRow(chess, 42))) << c.name;
        EXPECT_EQ(trimmed(5), "") << c.name;
        EXPECT_EQ(platform::headless::rowText(1), statusLine(programTitle, 2, c.current, "92"))
            << c.name;
        // The list begins on screen row 3, so entry 1 is highlighted on row 3 and entry 2 on row
        // 4.
        EXPECT_EQ(highlightedRows(), std::vector<int>{static_cast<int>(c.current) + 2}) << c.name;
    }
}

TEST_F(SelectCommand, OnTheFileListNothingShownPasses) {
    // Files of CHESS would pass 94; none of ALPHA's does.
    keys({keys::Enter, keys::Down, keys::F2, '9', '4', keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(messageRow(), "No files selected");
    EXPECT_TRUE(onFileList());
    // No selection was in force before F2, so going back to the old one means an empty text, not
    // "94".
    EXPECT_STREQ(selectionDate, "");
    // Down had moved to the second file; the status line shows 1 again because the file list was
    // rebuilt from its first entry.
    EXPECT_EQ(platform::headless::rowText(1), statusLine("ALPHA", 3, 1));
    EXPECT_EQ(platform::headless::rowText(3), listRow(scenario::sample::one));
    EXPECT_EQ(platform::headless::rowText(5), listRow(scenario::sample::old));
    EXPECT_EQ(highlightedRows(), std::vector<int>{3});
    // The directory list was not touched.
    EXPECT_EQ(directoryCount, 3);
    EXPECT_EQ(scenario::currentText(directoryView), alpha);
    EXPECT_EQ(directoryView.index, 0);
}

TEST_F(SelectCommand, OnTheFileListTheShownDirectoryStaysHighlighted) {
    // CHESS is third; 93 drops BETA before it, and the view follows.
    keys({keys::Down, keys::Down, keys::Enter, keys::F2, '9', '3', keys::Enter});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_EQ(platform::headless::rowText(1), statusLine("CHESS", 2, 1, "93"));
    EXPECT_EQ(directoryCount, 2);
    EXPECT_EQ(scenario::currentText(directoryView), chess);
    // The index counts from 0: CHESS was at 2 and moves to 1 once BETA is gone. The status line
    // below counts from 1 and shows the same place as 2.
    EXPECT_EQ(directoryView.index, 1);

    // The same keys are played again from a fresh start with Esc added, to see on the screen
    // itself that the directory list comes back with CHESS highlighted.
    platform::headless::reset();
    keys({keys::Down, keys::Down, keys::Enter, keys::F2, '9', '3', keys::Enter, keys::Esc});
    ASSERT_EQ(run(), waitedForKey);
    EXPECT_TRUE(onDirectoryList());
    EXPECT_EQ(platform::headless::rowText(1), statusLine(programTitle, 2, 2, "93"));
    EXPECT_EQ(trimmed(3), rtrim(listRow(alpha, 42)));
    EXPECT_EQ(trimmed(4), rtrim(listRow(chess, 42)));
    EXPECT_EQ(highlightedRows(), std::vector<int>{4});
}

}  // namespace

// A shortened date is taken only if it can still grow into a real one: "921" may become month 10
// to 12, but no month starts with 22 or 2, so "922" is refused, and "92124" fails because no day
// starts with 4. Full dates follow the calendar: 29 February passes for 96 and 00 but not for 93.
// The ISO forms need a four-digit year and two-digit parts, and lose the century and the hyphens,
// so "2024-02" gives "2402".
TEST(CommandLineDate, TakesTheFormsF2ComparesAndTheIsoForms) {
    struct Case {
        const char* text;
        const char* form;  // null: refused
    } cases[] = {
        {"", ""},
        {"9", "9"},
        {"92", "92"},
        {"921", "921"},
        {"9212", "9212"},
        {"92123", "92123"},
        {"921231", "921231"},
        {"960229", "960229"},
        {"000229", "000229"},
        {"1993-01-01", "930101"},
        {"2024-02", "2402"},
        {"2024-02-29", "240229"},
        {"922", nullptr},
        {"9213", nullptr},
        {"9200", nullptr},
        {"92124", nullptr},
        {"921232", nullptr},
        {"930229", nullptr},
        {"920431", nullptr},
        {"921200", nullptr},
        {"9301011", nullptr},
        {"abc", nullptr},
        {"93-01", nullptr},
        {"1993-1-1", nullptr},
        {"1993-13-01", nullptr},
        {"1993/01/01", nullptr},
        {" 93", nullptr},
    };
    for (const Case& c : cases) {
        // Filled with "x" beforehand so that the empty text has to write an empty form to pass.
        // Seven bytes hold the longest form, six digits and the zero.
        char form[7] = "x";
        EXPECT_EQ(commandLineDate(c.text, form), c.form != nullptr) << c.text;
        // The form is looked at only when the text is accepted; what a refusal leaves in it is not
        // checked.
        if (c.form) {
            EXPECT_STREQ(form, c.form) << c.text;
        }
    }
}
