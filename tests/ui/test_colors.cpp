// Loading the colour configuration at start-up: no file, a good one, and each
// kind of bad one, with the texts on standard output and the exit codes; and
// colour bytes above 15 put to use without harm.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "files/scratch_dir.h"
#include "frame/locations.h"
#include "listview/listview.h"
#include "platform/headless.h"
#include "screen/display.h"
#include "screen/windows.h"
#include "ui/colors.h"
#include "ui/scenario.h"

namespace headless = platform::headless;
using scenario::exited;
using scenario::Outcome;
using scenario::returned;

namespace {

const std::string goodColors =
    std::string("\x07\x00\x03\x00\x00\x03\x0b\x00\x0b\x00\x07\x00\x0f\x00", 14);

class ColorConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = colorConfig;
        headless::reset();
    }
    void TearDown() override { colorConfig = saved_; }

    // Loads from peldra.con in the scratch directory (written first when
    // content is given); how the load ended, its standard output in output_.
    Outcome load(const char* content, size_t size) {
        if (content) dir_.write("peldra.con", std::string(content, size));
        return loadFrom(dir_.dos("peldra.con"));
    }
    Outcome loadFrom(const std::string& path) {
        std::strcpy(configFilePath, path.c_str());
        testing::internal::CaptureStdout();
        Outcome ended = scenario::outcomeOf([] { loadColorConfig(); });
        output_ = testing::internal::GetCapturedStdout();
        return ended;
    }

    ScratchDir dir_;
    std::string output_;
    ColorConfig saved_;
};

TEST_F(ColorConfiguration, LoadsOrRefuses) {
    const std::string current = "PELCFG01" + goodColors;
    const std::string old = "PELCFG00";
    const std::string invalid = "Invalid configuration file\n";
    const std::string outOfDate =
        "The configuration file format is out of date.\n\nThe program will create a new "
        "configuration file\nwhen you execute the \"Save to disk\" option from\nthe color "
        "modification screen.\n\nPress any key...";
    struct Case {
        const char* name;
        bool file;
        std::string content;
        Outcome ended;
        std::string output;
        bool defaults;
    } cases[] = {
        // clang-format off
        {"NoFile", false, "", returned, "", true},
        {"Current", true, current, returned, "", false},
        {"LongerThanTheRecord", true, current + "tail", returned, "", false},
        {"OneByteShort", true, current.substr(0, 21), exited(1), invalid, true},
        {"Empty", true, "", exited(1), invalid, true},
        {"OtherSignature", true, "PELCFG02" + goodColors, exited(1), invalid, true},
        {"OutOfDate", true, old, returned, outOfDate, true},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        colorConfig = saved_;
        colorConfig.colors[0][0] = 9;  // marks whether the record was replaced
        std::remove(dir_.path("peldra.con").c_str());
        headless::reset();
        headless::pushKeys({'x'});
        Outcome ended = c.file ? load(c.content.data(), c.content.size()) : load(nullptr, 0);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(output_, c.output);
        if (c.ended == returned) {
            EXPECT_EQ(colorConfig.colors[0][0], c.defaults ? 9 : 7);
        }
        // Only the out-of-date text waits for a key.
        EXPECT_EQ(headless::keysLeft(), c.name == std::string("OutOfDate") ? 0u : 1u);
    }
}

TEST_F(ColorConfiguration, MissingDirectoryIsAnError) {
    EXPECT_EQ(loadFrom(dir_.dos("nodir/peldra.con")), exited(1));
    EXPECT_EQ(output_, "Error reading configuration file:\nDirectory not found\n");
}

TEST_F(ColorConfiguration, ReadOnlyFileIsRefused) {
    const std::string current = "PELCFG01" + goodColors;
    dir_.write("peldra.con", current);
    // Root may write any file: there the immutable flag makes it read-only.
    bool immutable = false;
    if (geteuid() == 0) {
        immutable =
            std::system(("chattr +i " + dir_.path("peldra.con") + " 2>/dev/null").c_str()) == 0;
        if (!immutable) GTEST_SKIP() << "no way to make a file read-only for root here";
    } else {
        chmod(dir_.path("peldra.con").c_str(), 0444);
    }
    Outcome ended = load(nullptr, 0);
    // Left immutable, the file would outlive the scratch directory.
    if (immutable) {
        EXPECT_EQ(std::system(("chattr -i " + dir_.path("peldra.con")).c_str()), 0)
            << "the immutable flag stayed on " << dir_.path("peldra.con");
    }
    EXPECT_EQ(ended, exited(1));
    EXPECT_EQ(output_,
              "Error reading configuration file:\nConfiguration file must not be readonly\n");
}

TEST_F(ColorConfiguration, ColorBytesAboveFifteenHarmNothingElse) {
    std::string wild = "PELCFG01" + goodColors;
    wild[8 + 2 * ListHighlight] = static_cast<char>(200);      // highlight foreground
    wild[8 + 2 * ListHighlight + 1] = static_cast<char>(255);  // and background
    wild[8 + 2 * ListText] = static_cast<char>(17);
    ASSERT_EQ(load(wild.data(), wild.size()), returned);
    detectDisplay();
    fitWindows(screenRows);
    applyColors();
    char first[] = "FIRST", second[] = "SECOND";
    Node b = {nullptr, nullptr, second};
    Node a = {nullptr, &b, first};
    b.prev = &a;
    initListView(&directoryView, &listWindow, &a, false, 42);
    directoryView.highlightForeground = colorConfig.colors[ListHighlight][0];
    directoryView.highlightBackground = colorConfig.colors[ListHighlight][1];
    refreshListView(&directoryView);
    // The bytes are taken as they are: the attribute is their sum, cut to 8 bits.
    EXPECT_EQ(headless::attributeAt(3, 1), static_cast<uint8_t>(255 * 16 + 200));
    EXPECT_EQ(headless::attributeAt(4, 1), static_cast<uint8_t>(17));
    EXPECT_EQ(headless::rowText(3).substr(0, 6), " FIRST");
    // Cells outside the list rows keep their own colours.
    EXPECT_EQ(headless::attributeAt(3, 43), static_cast<uint8_t>(17));
    EXPECT_EQ(headless::attributeAt(1, 1), 0x07);
    EXPECT_EQ(headless::attributeAt(25, 1), 0x0F);
}

}  // namespace
