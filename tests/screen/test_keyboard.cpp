// Key codes from the keyboard, draining the buffer, and the command-key wait
// with its message line.
#include <gtest/gtest.h>

#include <string>

#include "frame/status.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "screen/display.h"
#include "screen/keyboard.h"
#include "screen/windows.h"

namespace headless = platform::headless;

namespace {

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        headless::reset();
        detectDisplay();
        fitWindows(screenRows);
        statusCode = 0;
    }
    void TearDown() override { statusCode = 0; }
};

TEST_F(Keyboard, CharacterKeysDropTheScanCode) {
    headless::pushKeys({0x3B00, 0x1E61, 0x1615, 0x1C0D, 0x7600});
    EXPECT_EQ(readKey(), keys::F1);
    EXPECT_EQ(readKey(), 'a');
    EXPECT_EQ(readKey(), keys::CtrlU);
    EXPECT_EQ(readKey(), keys::Enter);
    EXPECT_EQ(readKey(), keys::CtrlPgDn);
}

TEST_F(Keyboard, Draining) {
    EXPECT_EQ(drainKeys(keys::Esc), 0);  // empty: at once
    headless::pushKeys({'x', keys::Esc, 'y'});
    EXPECT_EQ(keyWaiting(), 1);
    EXPECT_EQ(keyWaiting(), 1);  // still there
    EXPECT_EQ(drainKeys(keys::Esc), 1);
    EXPECT_EQ(headless::keysLeft(), 0u);
    headless::pushKeys({'x', 'y'});
    EXPECT_EQ(drainKeys(keys::Esc), 0);
}

TEST_F(Keyboard, CommandKeyShowsThePendingMessage) {
    struct Case {
        const char* name;
        int16_t status;
        std::string shown;
    } cases[] = {
        {"Notice", 5001, "Record written to log file"},
        {"NoText", 804, "Error 804"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        statusCode = c.status;
        // The message is on the last row while the key is awaited: the
        // terminate hook runs inside that wait and looks.
        static std::string seen;
        platform::setTerminateHandler([] { seen = headless::rowText(headless::rows()); });
        headless::raiseTerminate();
        headless::pushKeys({'k'});
        EXPECT_EQ(readCommandKey(), 'k');
        platform::setTerminateHandler(nullptr);
        EXPECT_EQ(seen.substr(0, c.shown.size()), c.shown);
        EXPECT_EQ(headless::rowText(25), std::string(80, ' '));
        EXPECT_EQ(statusCode, 0);
    }
    // No status: the message line is not touched.
    windowWrite(messageWindow, 1, 1, "a prompt's text");
    headless::pushKeys({'k'});
    EXPECT_EQ(readCommandKey(), 'k');
    EXPECT_EQ(headless::rowText(25).substr(0, 15), "a prompt's text");
}

}  // namespace
