/*
 * Holds the help texts and shows them one topic at a time. showHelp saves the legend line, draws
 * the frame over it and then loops: it draws the current text, waits for a key and turns that key
 * into the next text. F1 brings back the text the caller passed, while the other topic keys are
 * looked up in commandTopics. The legend has to be saved before the frame is drawn, since a resize
 * puts it back from that copy. The texts are const, and it is their extern declarations in help.h
 * that let other files link to them.
 */
#include "ui/help.h"

#include <cstring>

#include "frame/title.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"
#include "ui/colors.h"

// ---------------------------------------------------------------------------
// The texts. Each line ends with its zero byte and each block with a line of
// the single byte 01h. A hex escape swallows every hex digit after it, so a
// "\x.." or "\0" that a digit or letter a-f follows is closed by splitting
// the literal.

// The moving keys, the same on both list screens.
#define PELDRA_LIST_MOVES_HELP                           \
    "\x18 \x19 \t\tMove to the previous or next item.\0" \
    "PGUP\t\tMove one screen backward.\0"                \
    "PGDN\t\tMove one screen forward.\0"                 \
    "HOME\t\tMove to the first item.\0"                  \
    "END \t\tMove to the last item.\0"

// The spacing works out for tab stops every four columns, with the descriptions starting after
// column 12. "ENTER" and two tabs go 5, 8, 12; "F5-Find " with its trailing blank goes 8, 12.
// Without that blank the tab would stop at 8 and the description would stand one stop too far
// left, so keep the padding when a key name changes. A lone "\0" is an empty line.
const TextBlock directoryListHelp = PELDRA_LIST_MOVES_HELP
    "\0"
    "ENTER\t\tDisplay the file list for the highlighted directory.\0"
    "\0"
    "F2-Select\tExclude files older than specified date.\0"
    "F5-Find \tSearch for string in file name and description fields.\0"
    "F6-Next \tSearch again for string specified with the Find command.\0"
    "F9-Color\tModify the screen colors.\0"
    "F10-Exit\tTerminate the program.\0"
    "\x01";

// Only the moving keys are shared through the macro. The lines for F2, F5, F6, F9 and F10 are
// repeated from directoryListHelp, so a change to one of them has to be made in both.
const TextBlock fileListHelp = PELDRA_LIST_MOVES_HELP
    "\0"
    "ESC \t\tDisplay the directory list.\0"
    "^PGUP\t\tDisplay the file list for the previous directory.\0"
    "^PGDN\t\tDisplay the file list for the next directory.\0"
    "\0"
    "F2-Select\tExclude files older than specified date.\0"
    "F5-Find \tSearch for string in file name and description fields.\0"
    "F6-Next \tSearch again for string specified with the Find command.\0"
    "F7-Write\tWrite the highlighted entry to an output log file.\0"
    "F8-Close\tClose the output log file so you can open another one.\0"
    "F9-Color\tModify the screen colors.\0"
    "F10-Exit\tTerminate the program.\0"
    "\x01";

// The bullet byte 07h comes after three tabs and its text after a fourth, so the wrapped lines of
// a bullet begin with four tabs. The tab after \x07 also ends the hex escape.
const TextBlock selectHelp =
    "F2-Select\tThe Select command is for selecting files that were\0"
    "\t\t\tuploaded on or after a specified date.\tThis command\0"
    "\t\t\tprompts for a date, then excludes all files older than\0"
    "\t\t\tthe date you specify.\0"
    "\0"
    "\t\t\t\x07\tThe format of the date you type is the same as\0"
    "\t\t\t\tthat of the file dates displayed on the screen.\0"
    "\t\t\t\tThis is a 6-character format with the year first,\0"
    "\t\t\t\twhich is suitable for sorting and comparing.\0"
    "\0"
    "\t\t\t\x07\tIf you like, you can type just the leading portion\0"
    "\t\t\t\tof the date.  For instance, if you type just \"92\",\0"
    "\t\t\t\tthe program selects all files uploaded during or\0"
    "\t\t\t\tafter the year 1992.\0"
    "\0"
    "\t\t\t\x07\tIf you just press ENTER at the prompt, the program\0"
    "\t\t\t\tdiscards your previous date specification (if any)\0"
    "\t\t\t\tand selects all files.\0"
    "\x01";

const TextBlock findHelp =
    "F5-Find \tThe Find command searches the file-name and\0"
    "\t\t\tfile-description fields for a specified string.\0"
    "\t\t\tComparisons are not case-sensitive.  Searching always\0"
    "\t\t\tprogresses in the forward direction starting from the\0"
    "\t\t\tcurrent file position.\0"
    "\0"
    "\t\t\t\x07\tWhen you use this command at the directory list,\0"
    "\t\t\t\tsearching begins at the first file in the\0"
    "\t\t\t\thighlighted directory.\tThe program searches\0"
    "\t\t\t\tsuccessive directories until the first match is\0"
    "\t\t\t\tfound.\0"
    "\0"
    "\t\t\t\x07\tWhen you use this command at the file list,\0"
    "\t\t\t\tsearching begins at the file following the\0"
    "\t\t\t\thighlighted file.  If no match is found in the\0"
    "\t\t\t\tcurrent directory, the program asks whether you\0"
    "\t\t\t\twant to continue the search through the remaining\0"
    "\t\t\t\tdirectories.\0"
    "\x01";

// Tells only how Next differs, and leans on findHelp for where a search starts and how it goes on
// through the directories.
const TextBlock nextHelp =
    "F6-Next \tThe Next command is the same as the Find command\0"
    "\t\t\texcept it does not prompt for the search string;\0"
    "\t\t\tinstead, it uses the same string you typed when you\0"
    "\t\t\tlast executed the Find command.\0"
    "\x01";

// Describes the questions writeLogEntry asks in ui/log.cpp, which come only while no log is open;
// the text has to follow when they change.
const TextBlock writeHelp =
    "F7-Write\tThe Write command writes the highlighted entry to an\0"
    "\t\t\toutput \"log\" file.\tWith this command you can make a\0"
    "\t\t\tlist of the files you might want to obtain later from\0"
    "\t\t\tthe archive.  The log file is a standard text file.\0"
    "\0"
    "\t\t\tThe first time you execute the Write command, the\0"
    "\t\t\tprogram prompts for the output log file name.  If the\0"
    "\t\t\tfile you specify already exists, the program will ask\0"
    "\t\t\twhether you want to append to the existing file.\0"
    "\x01";

const TextBlock closeHelp =
    "F8-Close\tThe Close command closes the output log file, so that\0"
    "\t\t\tyou can open another log file with a different name.\0"
    "\t\t\tThe output log file is opened or created the first\0"
    "\t\t\ttime you execute the Write command.  After you execute\0"
    "\t\t\tthe Close command, the next time you execute the Write\0"
    "\t\t\tcommand the program will prompt once again for the\0"
    "\t\t\tname of an output log file.\0"
    "\x01";

const TextBlock colorHelp =
    "F9-Color\tThe Color command is for modifying the screen colors.\0"
    "\0"
    "\t\t\tIf you execute the \"save to disk\" option from the\0"
    "\t\t\tcolor modification screen, the program will store your\0"
    "\t\t\tcolor selections in the configuration file.\0"
    "\0"
    "\t\t\tThe default configuration file name is PELDRA.CON, and\0"
    "\t\t\tits default location is that of the index file.  The\0"
    "\t\t\tprogram document explains how to override the default\0"
    "\t\t\tconfiguration file name and location.\0"
    "\0"
    "\t\t\tIf you do not change the colors, then there is no need\0"
    "\t\t\tfor a configuration file.  If the configuration file\0"
    "\t\t\tdoes not exist, the program will create it when you\0"
    "\t\t\texecute the \"save to disk\" option.\0"
    "\x01";

// F3 within help: Go to directory, and the keys and the mouse that the list
// screens' own summaries do not name.
const TextBlock keysHelp =
    "F3-Go to\tThe Go to directory command highlights the next directory\0"
    "\t\t\twhose name contains a specified string; at the file list,\0"
    "\t\t\tit displays that directory's files.\0"
    "\0"
    "ALT-1..9, 0\tSame as F1 to F9, and F10.\0"
    "ALT-PGUP\tSame as ^PGUP; so is ALT-P.\0"
    "ALT-PGDN\tSame as ^PGDN; so is ALT-N.\0"
    "ALT-B ALT-F\tSame as ^LEFT and ^RIGHT (the background colors).\0"
    "^L  \t\tDraw the screen again.\0"
    "DEL \t\tDelete the character at the cursor in a prompt.\0"
    "^Z  \t\tSuspend the program; the shell's fg command resumes it.\0"
    "\0"
    "MOUSE\t\tThe wheel scrolls the list three rows at a time.  A click\0"
    "\t\t\thighlights a row; a click on the highlighted directory\0"
    "\t\t\tdisplays its files.  Set PELDRA=NOMOUSE to turn it off.\0"
    "\x01";

const char* const copyrightNotice = "Copyright (C) 2026 the peldra authors";

// ---------------------------------------------------------------------------
// The screen.

namespace {

const char* const quitLegend = "ESC-Quit";
const char* const exitLegend = "F10-Exit";
// The literals are spelled out again because quitLegend and exitLegend are pointers, whose sizeof
// says nothing of the text. A shorter ESC text would leave the end of "F10-Exit" showing, so a
// change to either text belongs here too.
static_assert(sizeof "ESC-Quit" == sizeof "F10-Exit", "ESC-Quit covers F10-Exit exactly");
const char* const topicInvitation =
    "Press the function keys shown below to display other help topics.";

// The caller's legend line as it stood when help began, kept so that the
// line can be put back after the terminal changed size.
struct SavedLegend {
    char text[256];
};

// Reads the legend back from the screen cells. Leading blanks are kept and trailing ones dropped:
// on 80 columns, two blanks and a 20-character legend are first copied as 80 characters, then
// trimmed to 22. Written again at column 1, each character lands in its old column.
SavedLegend saveLegend() {
    SavedLegend saved{};
    int n = 0;
    // Screen columns count from 1 and the array from 0. On a wider screen the copy stops at 255
    // characters, which leaves room for the closing zero.
    for (; n < screenColumns && n < static_cast<int>(sizeof saved.text) - 1; ++n) {
        char c = static_cast<char>(cellCharacter(legendWindow.row, n + 1));
        // A zero byte here would end the string early and lose the rest of the legend.
        saved.text[n] = c != 0 ? c : ' ';
    }
    while (n > 0 && saved.text[n - 1] == ' ') --n;
    saved.text[n] = 0;
    return saved;
}

// The top status line and the legend with ESC-Quit over F10-Exit.
void showHelpFrame(int legendColumn) {
    statusPrintf("%s %s", programTitle, copyrightNotice);
    windowWrite(legendWindow, 1, legendColumn, quitLegend);
}

// The topic keys of the commands and their texts; F1 shows the calling
// screen's own text. F3's topic also covers the other keys and the mouse.
struct Topic {
    Key key;
    TextBlock text;
};
// F1 is left out because its text depends on the caller. The table is the same for both list
// screens, so F7 explains Write even when help was called from the directory list, whose summary
// does not name it.
const Topic commandTopics[] = {
    {keys::F2, selectHelp}, {keys::F3, keysHelp},  {keys::F5, findHelp},  {keys::F6, nextHelp},
    {keys::F7, writeHelp},  {keys::F8, closeHelp}, {keys::F9, colorHelp},
};

// The text of a command's topic key, or null.
TextBlock commandTopic(Key key) {
    for (const Topic& topic : commandTopics)
        if (topic.key == key) return topic.text;
    return nullptr;
}

void showTopic(TextBlock text) {
    // Without this, a short topic would leave the last lines of a longer one standing below it.
    clearWindow(helpWindow);
    // writeTextBlock is given a screen row, windowWrite a row within the window counted from 1.
    // The text therefore starts on the window's second row, and the invitation stands on its last
    // but one.
    writeTextBlock(helpWindow.row + 1, 5, helpWindow.foreground, helpWindow.background, text);
    windowWrite(helpWindow, helpWindow.height - 1, 5, topicInvitation);
}

}  // namespace

// For the legend "F1-Help  F10-Exit" the match is at offset 9, so the result is legendStartColumn
// + 9. This counts one column for each byte before the match.
int exitKeyColumn(const char* legend) {
    const char* at = std::strstr(legend, exitLegend);
    return legendStartColumn + (at ? static_cast<int>(at - legend) : 0);
}

void showHelp(TextBlock ownHelp, int legendColumn) {
    SavedLegend legend = saveLegend();
    showHelpFrame(legendColumn);
    TextBlock text = ownHelp;
    // The caller's text counts as F1's topic, so pressing F1 first changes nothing.
    Key topic = keys::F1;
    bool redraw = true;
    for (;;) {
        if (redraw) showTopic(text);
        redraw = true;
        Key key = readCommandKey();
        // The topic is on the screen already; drawing it again would only make it flicker.
        if (key == topic) {
            redraw = false;
            continue;
        }
        // Null means that the key has no topic; it then goes on to the switch.
        TextBlock chosen = key == keys::F1 ? ownHelp : commandTopic(key);
        if (chosen) {
            text = chosen;
            topic = key;
            continue;
        }
        switch (key) {
            case keys::Esc:
                return;
            case keys::Resize:
                // Every window was blanked in its new place: the whole help
                // screen again, on the same topic.
                fitToTerminal();
                // The saved legend goes first, because showHelpFrame writes ESC-Quit over part of
                // it.
                writeLine(legendWindow, 1, 1, legend.text);
                showHelpFrame(legendColumn);
                // redraw is still true here, so the next turn of the loop draws the current text
                // again.
                continue;
            default:
                redraw = false;
                continue;
        }
    }
}
