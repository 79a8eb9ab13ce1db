// The program frame on the headless backend: the display option, the
// window layout for each screen height, the start-up error report, the
// normal exit and the main sequence up to a failed data file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/scratch_dir.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/program.h"
#include "frame/status.h"
#include "frame/title.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/find.h"
#include "ui/log.h"
#include "ui/scenario.h"

namespace headless = platform::headless;
using scenario::exited;
using scenario::outcomeOf;

namespace {

std::string blanks(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

// The tests share one process and its globals, so each sets the adapter, paths and flags it
// depends on before it acts. The code that ends the program runs inside outcomeOf, which hands
// back how it ended for comparison with exited(status); the screen, the exit report and the files
// can then still be examined.
class ProgramFrame : public scenario::Scenario {
protected:
    // A started screen: detection, layout and colours, as the main sequence
    // leaves it before the index is loaded.
    static void startScreen(const headless::Adapter& adapter = headless::Adapter()) {
        // The adapter must be in place first: initialiseProgram reads the height and display class
        // from it, and the window layout follows from them.
        headless::reset(adapter);
        initialiseProgram();
        applyColors();
    }
};

// The option is the upper-case text SNOW anywhere in the PELDRA variable: "snow" leaves the class
// at Vga, while "XSNOWY" gives Cga although SNOW is only part of a word.
TEST_F(ProgramFrame, SnowOptionSelectsTheBiosPath) {
    struct Case {
        const char* name;
        const char* value;  // null: unset
        int16_t displayClass;
    } cases[] = {
        {"Unset", nullptr, Vga},
        {"Empty", "", Vga},
        {"LowerCase", "snow", Vga},
        {"InsideAWord", "XSNOWY", Cga},
        {"AmongOptions", "NOMOUSE SNOW", Cga},
    };
    for (const Case& c : cases) {
        // Every case sets or removes the variable, so no value carries over from the case before.
        if (c.value)
            setenv("PELDRA", c.value, 1);
        else
            unsetenv("PELDRA");
        headless::Adapter adapter;
        // A height other than 25 shows that choosing Cga through the option does not discard the
        // detected row count.
        adapter.rows = 43;
        headless::reset(adapter);
        initialiseProgram();
        EXPECT_EQ(displayClass, c.displayClass) << c.name;
        EXPECT_EQ(screenRows, 43) << c.name;
        EXPECT_EQ(screenColumns, 80) << c.name;
    }
}

TEST_F(ProgramFrame, FitsTheWindowsToTheScreen) {
    // With 25 rows the list window covers rows 3 to 23 (height 21) and the help window 2 to 23
    // (height 22), which leaves row 24 for the legend and row 25 for messages. Each other height
    // moves only the lower edges and the two bottom rows.
    for (int rows : {24, 25, 43, 50}) {
        headless::Adapter adapter;
        adapter.rows = static_cast<uint8_t>(rows);
        headless::reset(adapter);
        initialiseProgram();
        EXPECT_EQ(screenRows, rows);
        EXPECT_EQ(listWindow.row, 3) << rows;
        EXPECT_EQ(listWindow.height, rows - 4) << rows;
        EXPECT_EQ(helpWindow.row, 2) << rows;
        EXPECT_EQ(helpWindow.height, rows - 3) << rows;
        EXPECT_EQ(legendWindow.row, rows - 1) << rows;
        EXPECT_EQ(legendWindow.height, 1) << rows;
        EXPECT_EQ(messageWindow.row, rows) << rows;
        EXPECT_EQ(messageWindow.height, 1) << rows;
    }
}

TEST_F(ProgramFrame, InitialisationResetsTheSharedState) {
    // Stale values go in first; otherwise the empty strings checked below could simply be the
    // state the globals began with.
    std::strcpy(selectionDate, "990101");
    std::strcpy(previousSelectionDate, "980101");
    std::strcpy(searchString, "ZIP");
    headless::reset();
    initialiseProgram();
    EXPECT_STREQ(selectionDate, "");
    EXPECT_STREQ(previousSelectionDate, "");
    EXPECT_STREQ(searchString, "");
    EXPECT_EQ(dateRecall, nullptr);
    EXPECT_EQ(findRecall, nullptr);
    EXPECT_EQ(logStream, nullptr);
}

TEST_F(ProgramFrame, ReportsStartupFileErrors) {
    std::strcpy(dataFilePath, "C:\\ARC\\CAT.TXT");
    struct Case {
        const char* name;
        int code;
        FileErrorKind kind;
        std::string first, second;  // empty: nothing shown
    } cases[] = {
        // clang-format off
        {"DataDeviceNotReady", 21, DataRead, "Error reading data file C:\\ARC\\CAT.TXT", "Device not ready"},
        {"IndexInvalid", 3001, IndexRead, "Error reading index file %i", "Invalid index file"},
        {"IndexDiskFull", 523, IndexWrite, "Error writing index file %i", "Insufficient disk space"},
        {"CodeWithoutText", 804, DataRead, "Error reading data file C:\\ARC\\CAT.TXT", "Error 804"},
        {"CanceledBuild", 3000, IndexWrite, "", ""},
        // clang-format on
    };
    for (const Case& c : cases) {
        // Written anew for each case, because the IndexWrite cases delete it. The name is lower
        // case on disk and upper case in indexFilePath, so the deletion has to find the file
        // regardless of case.
        dir.write("cat.x", "partial index");
        std::strcpy(indexFilePath, dir.dos("CAT.X").c_str());
        // The index path is known only once the loop has set it, so the table holds %i in its
        // place. Text without %i comes back unchanged.
        auto withIndex = [](std::string text) {
            if (size_t at = text.find("%i"); at != std::string::npos)
                text.replace(at, 2, indexFilePath);
            return text;
        };
        startScreen();
        indexFileIncomplete = c.kind == IndexWrite;  // the build created it
        // Code 3000 is a canceled build: it ends with the success status and shows nothing, yet
        // its partial index is still removed.
        EXPECT_EQ(outcomeOf([&] { fatalFileError(c.code, c.kind); }),
                  exited(c.code == 3000 ? exitSuccess : exitFailure))
            << c.name;
        EXPECT_EQ(dir.exists("cat.x"), c.kind != IndexWrite) << c.name;
        std::string report = headless::exitReport();
        if (c.first.empty()) {
            for (int row = 1; row <= screenRows; ++row)
                EXPECT_EQ(headless::rowText(row), blanks(80)) << c.name;
            EXPECT_EQ(report, "") << c.name;
            continue;
        }
        // Window rows 6 and 8 from column 10, in the list window's colours.
        for (auto [row, text] : {std::pair{8, withIndex(c.first)}, std::pair{10, c.second}}) {
            // The list window starts at screen row 3, so its row 6 is screen row 3 + 6 - 1 = 8 and
            // its row 8 is screen row 10. Column 10 is index 9 in the string.
            std::string line = headless::rowText(row);
            EXPECT_EQ(line.substr(0, 9), blanks(9)) << c.name;
            EXPECT_EQ(line.substr(9, text.size()), text) << c.name;
            // The three pieces make up the full 80 columns: for "Device not ready", 9 blanks, 16
            // characters and 71 - 16 = 55 blanks.
            EXPECT_EQ(line.substr(9 + text.size()), blanks(71 - static_cast<int>(text.size())))
                << c.name;
            EXPECT_EQ(headless::attributeAt(row, 10),
                      attributeOf(listWindow.foreground, listWindow.background))
                << c.name;
            EXPECT_NE(report.find(text), std::string::npos) << c.name << ": " << report;
        }
    }
    // An index that could not be created is not this run's to delete: on
    // Linux a read-only file would go with it.
    dir.write("cat.x", "someone's file");
    indexFileIncomplete = false;
    startScreen();
    EXPECT_EQ(outcomeOf([] { fatalFileError(status::accessDenied, IndexWrite); }),
              exited(exitFailure));
    // Comparing the content shows that the file was neither deleted nor emptied.
    EXPECT_EQ(dir.read("cat.x"), "someone's file");
}

TEST_F(ProgramFrame, ErrorLinesOverwriteOnlyTheirCharacters) {
    std::strcpy(dataFilePath, "C:\\CAT.TXT");
    startScreen();
    // The fill stops at column 79, which is why the row expected below ends in a blank.
    windowWrite(listWindow, 6, 1, std::string(79, '#').c_str());
    EXPECT_EQ(outcomeOf([] { fatalFileError(2, DataRead); }), exited(exitFailure));
    const std::string text = "Error reading data file C:\\CAT.TXT";
    // The message has 34 characters, so 9 + 34 + 36 + 1 = 80: the fill survives on both sides, and
    // the row is not cleared before the message is written.
    EXPECT_EQ(headless::rowText(8),
              std::string(9, '#') + text + std::string(70 - text.size(), '#') + " ");
    EXPECT_EQ(headless::rowText(10).substr(9, 14), "File not found");
}

TEST_F(ProgramFrame, ExitTidiesTheBottomRowsAndClosesTheLog) {
    headless::Adapter adapter;
    adapter.rows = 50;
    adapter.startAttribute = 0x1E;
    startScreen(adapter);
    showLegend("F1-Help  F10-Exit");
    writeString(50, 1, 15, 4, "a message");
    windowWrite(listWindow, 1, 1, "kept");
    // Hidden here so that the visible cursor checked at the end must be the work of exitProgram.
    showCursor(false);
    ASSERT_EQ(openTextStream(&logStream, dir.path("out.log").c_str(), textWrite, 8000), 0);
    // The stream is left open on purpose: the entry read back below got to the file through
    // exitProgram, with its LF stored as CR LF.
    textStreamPrintf(logStream, "entry\n");

    EXPECT_EQ(outcomeOf([] { exitProgram(); }), exited(0));
    // On 50 rows the legend is row 49 and the message row 50. Both are blanked, but row 49 keeps
    // the legend's colours while row 50 returns to the starting attribute.
    EXPECT_EQ(headless::rowText(49), blanks(80));
    EXPECT_EQ(headless::rowText(50), blanks(80));
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(headless::attributeAt(49, column),
                  attributeOf(legendWindow.foreground, legendWindow.background));
        EXPECT_EQ(headless::attributeAt(50, column), 0x1E);  // the colours found at start
    }
    EXPECT_EQ(headless::rowText(3).substr(0, 4), "kept");
    EXPECT_EQ(headless::cursorRow(), 50);
    EXPECT_EQ(headless::cursorColumn(), 1);
    EXPECT_TRUE(headless::cursorVisible());
    EXPECT_EQ(logStream, nullptr);
    EXPECT_EQ(dir.read("out.log"), "entry\r\n");
    EXPECT_EQ(headless::exitReport(), "");
}

TEST_F(ProgramFrame, CriticalErrorHandlerRecords21) {
    // Cleared so that the 21 can only come from the handler; it is the code reported as "Device
    // not ready".
    ioStatus = 0;
    criticalErrorHandler();
    EXPECT_EQ(ioStatus, 21);
}

TEST_F(ProgramFrame, MainSequenceReportsAMissingDataFile) {
    // Only the adapter is reset, since runMainSequence does its own initialisation.
    headless::reset();
    const std::string data = dir.path("missing.txt");
    const char* argv[] = {"peldra", data.c_str()};
    EXPECT_EQ(outcomeOf([&] { runMainSequence(2, argv); }), exited(exitFailure));
    // The argument is a Linux path in lower case; the program keeps it in its DOS form, in upper
    // case, and reports it that way.
    EXPECT_EQ(std::string(dataFilePath), dir.dos("MISSING.TXT"));
    const std::string first = "Error reading data file " + dir.dos("MISSING.TXT");
    EXPECT_EQ(headless::rowText(8).substr(9, first.size()), first);
    // The blank after the 14 characters shows that the message ends there.
    EXPECT_EQ(headless::rowText(10).substr(9, 15), "File not found ");
    // The title is still in place from column 5, so the error is drawn over the started screen
    // without clearing it.
    EXPECT_EQ(headless::rowText(1).substr(4, std::strlen(programTitle)), programTitle);
    // A run that fails on its data file must not leave an index behind.
    EXPECT_FALSE(dir.exists("MISSING.X"));
    std::string report = headless::exitReport();
    EXPECT_NE(report.find(first), std::string::npos) << report;
    EXPECT_NE(report.find("File not found"), std::string::npos) << report;
}

}  // namespace
