// Status codes and their messages: the texts the user reads, and the
// "Error %d" fallback in its shared buffer.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"

namespace {

// Rows expecting "Error N" matter as much as those with a text: they pin codes that must stay
// without one. Code -1 must count as a miss although it marks the table's end.
TEST(StatusMessages, TextsAndFallback) {
    struct Case {
        const char* name;
        int code;
        const char* text;
    } cases[] = {
        // clang-format off
        {"Notice", 5001, "Record written to log file"},
        {"Canceled", 3000, "Command canceled"},
        {"IndexMismatch", 3002, "Index does not match the data file"},
        {"LargeDataFileIsNoRow", 3005, "Error 3005"},
        {"DirectoryNotFound", status::directoryNotFound, "Directory not found"},
        {"DataFileChanged", status::dataFileChanged, "Data file has changed: restart to rebuild the index"},
        {"ReadOnlyConfiguration", 6003, "Configuration file must not be readonly"},
        {"DosErrorWithText", 2, "File not found"},
        {"CriticalError", 21, "Device not ready"},
        {"DiskFull", 523, "Insufficient disk space"},
        {"UnusedRowStillThere", 803, "Error writing text file"},
        {"SeekFailureHasNoText", 804, "Error 804"},
        {"NoMoreFilesHasNoText", 18, "Error 18"},
        {"ShortReadHasNoText", 681, "Error 681"},
        {"EndMarkerIsNotARow", -1, "Error -1"},
        {"Negative", -32768, "Error -32768"},
        {"Zero", 0, "Error 0"},
        // clang-format on
    };
    // Each result is compared before the next call, because a later miss overwrites the shared
    // buffer.
    for (const Case& c : cases) EXPECT_STREQ(messageText(c.code), c.text) << c.name;
}

TEST(StatusMessages, MissesShareOneBuffer) {
    // Neither 680 nor 4999 has a text, so both calls format into the same buffer. The std::string
    // copy has to be taken before the second call; afterwards `first` reads "Error 4999".
    // Comparing `first` with `second` compares addresses, not characters.
    const char* first = messageText(680);
    std::string firstText = first;
    const char* second = messageText(4999);
    EXPECT_EQ(firstText, "Error 680");
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Error 4999");
    // A hit does not touch the buffer.
    messageText(5002);
    // Had 5002 been a miss, this would read "Error 5002".
    EXPECT_STREQ(second, "Error 4999");
}

// Code 9 has a row, but it lies behind the -1 row, so the lookup falls back to "Error 9".
TEST(StatusMessages, WalkStopsAtTheEndMarker) {
    const MessageEntry table[] = {{7, "seven"}, {-1, nullptr}, {9, "beyond the end"}};
    EXPECT_STREQ(lookupMessage(table, 7), "seven");
    EXPECT_STREQ(lookupMessage(table, 9), "Error 9");
}

}  // namespace
