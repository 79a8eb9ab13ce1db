// What the hardening tests add to the scenario harness: reading the
// headless screen, and the scenario fixture with upper-case file names
// whose every run starts on a blank screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "catalogue/nodes.h"
#include "catalogue/select.h"
#include "catalogue/selection.h"
#include "files/textstream.h"
#include "frame/program.h"
#include "frame/state.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/faults.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "text/ascii.h"
#include "ui/colors.h"
#include "ui/colorscreen.h"
#include "ui/find.h"
#include "ui/godirectory.h"
#include "ui/log.h"
#include "ui/scenario.h"
#include "ui/screens.h"

namespace harness {

namespace fs = std::filesystem;
namespace headless = platform::headless;
namespace faults = platform::faults;

using scenario::exited;
using scenario::KeySeq;
using scenario::operator+;
using scenario::Outcome;
using scenario::repeated;
using scenario::typed;
using scenario::waitedForKey;

// The text of a screen row (1-based) and of the message line at the bottom.
inline std::string screenRow(int row) {
    return headless::rowText(row);
}
inline std::string messageLine() {
    return screenRow(headless::rows());
}

// The text of the list row under the highlight bar, without the blank
// before it (empty when none).
inline std::string highlightedText() {
    uint8_t bar = static_cast<uint8_t>(colorConfig.colors[ListHighlight][1] << 4 |
                                       colorConfig.colors[ListHighlight][0]);
    for (int row = 3; row <= headless::rows() - 2; ++row)
        if (headless::attributeAt(row, 1) == bar) return screenRow(row).substr(1);
    return "";
}

// The scenario fixture with the files named in upper case (CAT.TXT, CAT.X,
// PELDRA.CON) in its lower-case scratch directory, handed over upper-cased
// as a user's DOS paths would be; each run starts on a blank screen.
class ProgramRun : public scenario::Scenario {
protected:
    void SetUp() override {
        Scenario::SetUp();
        root_ = dir.path();
        data_ = root_ + "/CAT.TXT";
        index_ = root_ + "/CAT.X";
        config_ = root_ + "/PELDRA.CON";
        data = upper(data_);
        index = upper(index_);
        config = upper(config_);
    }
    void TearDown() override {
        faults::clear();
        Scenario::TearDown();
        headless::reset();
    }

    static std::string upper(std::string text) {
        for (char& c : text) c = asciiUpper(c);
        return text;
    }

    // A run starts on a blank screen with no keys queued.
    void startAfresh() override { headless::reset(); }

    void write(const std::string& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string root_, data_, index_, config_;
};

}  // namespace harness
