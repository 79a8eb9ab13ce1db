/*
 * Asks for a selection date and rebuilds the list views under it, and checks dates given on the
 * command line. The prompt saves the old selectionDate before it is edited, and both cancelling
 * and an empty view restore that copy, so the prompt must come before the builds. The builds take
 * no arguments: they read the global selectionDate and report an empty result through statusCode.
 * The command line check uses none of this state.
 */
#include "catalogue/select.h"

#include <cstring>

#include "catalogue/selection.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "ui/prompt.h"

char previousSelectionDate[7] = "";
Node* dateRecall = nullptr;

void promptSelectionDate() {
    std::memcpy(previousSelectionDate, selectionDate, sizeof selectionDate);
    promptForText(selectionDate, sizeof selectionDate, &dateRecall,
                  "Exclude files older than date: ", false);
    if (statusCode == status::canceled)
        std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
}

namespace {

// Builds the view for the new date; when it would be empty (statusCode
// nothingSelected), builds it again for the previous date and keeps that
// status. False in that case.
bool buildOrKeepPrevious(void (*build)(), int16_t nothingSelected) {
    build();
    if (statusCode != nothingSelected) return true;
    std::memcpy(selectionDate, previousSelectionDate, sizeof selectionDate);
    build();
    // Set after the second build, so the caller still learns that the new date selected nothing.
    statusCode = nothingSelected;
    return false;
}

}  // namespace

void selectInDirectoryList() {
    promptSelectionDate();
    if (statusCode != 0) return;
    buildOrKeepPrevious(buildDirectoryView, status::noDirectoriesSelected);
}

void selectInFileList() {
    promptSelectionDate();
    if (statusCode != 0) return;
    if (!buildOrKeepPrevious(buildFileView, status::noFilesSelected)) return;
    // Taken before the rebuild, which sets directoryView up anew from the first directory passing.
    ListItem* shown = directoryView.current;
    buildDirectoryView();
    long steps = 0;
    // Counts the links from the new current item to the shown one: if it is third in the view,
    // steps is 2.
    for (ListItem* n = directoryView.current; n && n != shown; n = directoryView.chain->next(n))
        ++steps;
    moveListView(&directoryView, steps);
}

namespace {

bool digits(const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int twoDigits(const char* text) {
    return (text[0] - '0') * 10 + (text[1] - '0');
}

// Whether the digits YYMMDD, or a start of them, can begin a real date.
bool realDateStart(const char* date, size_t length) {
    // A month starts with 0 or 1, so 932 fails before its second month digit is given.
    if (length >= 3 && date[2] > '1') return false;
    if (length < 4) return true;
    int month = twoDigits(date + 2);
    if (month < 1 || month > 12) return false;
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int last = days[month - 1];
    // Year 92 keeps 29 days, year 93 gets 28.
    if (month == 2 && twoDigits(date) % 4 != 0) last = 28;
    // One day digit is judged by the lowest day of its ten: 3 stands for 30, which passes in April
    // and fails in February.
    if (length == 5) return (date[4] - '0') * 10 <= last;
    if (length == 6) {
        int day = twoDigits(date + 4);
        return day >= 1 && day <= last;
    }
    return true;
}

}  // namespace

bool commandLineDate(const char* text, char* out) {
    size_t length = std::strlen(text);
    char date[7] = "";
    if (length <= 6 && digits(text, length)) {
        // The extra byte is the zero; six digits and the zero just fill date, and empty text gives
        // an empty date.
        std::memcpy(date, text, length + 1);
    } else if ((length == 7 || length == 10) && digits(text, 4) && text[4] == '-' &&
               digits(text + 5, 2) && (length == 7 || (text[7] == '-' && digits(text + 8, 2)))) {
        date[0] = text[2], date[1] = text[3], date[2] = text[5], date[3] = text[6];
        if (length == 10) date[4] = text[8], date[5] = text[9];
        // 1993-07 becomes 9307, ended at index 4.
        date[length == 10 ? 6 : 4] = 0;
    } else {
        return false;
    }
    if (!realDateStart(date, std::strlen(date))) return false;
    // Reached only when all checks pass, so a false result leaves out as it was.
    std::memcpy(out, date, sizeof date);
    return true;
}
