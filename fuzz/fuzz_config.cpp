// The configuration file reader, then the colours put to use.
#include <cstring>
#include <string>

#include "frame/locations.h"
#include "fuzz_common.h"
#include "listview/listview.h"
#include "ui/colors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = fuzzDirectory() + "/peldra.con";
    // Copied on the first call, before any file has been loaded. Restoring it below keeps one
    // input's colours from reaching the next.
    static const ColorConfig defaults = colorConfig;
    fuzzScreen();
    colorConfig = defaults;
    writeBytes(path, data, size);
    std::strcpy(configFilePath, upper(path).c_str());
    // One Enter is queued to answer a prompt. Only ProgramExit is caught below, so a KeysExhausted
    // exception would escape and count as a failure.
    platform::headless::pushKeys({0x0D});
    try {
        loadColorConfig();
    } catch (const platform::headless::ProgramExit&) {
        return 0;
    }
    applyColors();
    // A list of one entry, with both links null.
    Node node = {nullptr, nullptr, const_cast<char*>("SAMPLE")};
    initListView(&directoryView, &listWindow, &node, false, 42);
    directoryView.highlightForeground = colorConfig.colors[ListHighlight][0];
    directoryView.highlightBackground = colorConfig.colors[ListHighlight][1];
    refreshListView(&directoryView);
    showLegend("F1-Help");
    return 0;
}
