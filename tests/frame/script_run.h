// The script modes run in-process as main runs them: the options taken one
// by one, the positional arguments after them, the output into a temporary
// file (or a stream given) and standard error captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/scripts.h"
#include "ui/scenario.h"

struct ScriptRun {
    int status;  // -100 when the arguments asked for no script mode
    std::string out, err;
};

// The program with these arguments and then the files; the output read back
// unless it went into `into`, which is closed after the run.
inline ScriptRun runScriptAsMain(const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& files = {},
                                 std::FILE* into = nullptr) {
    namespace headless = platform::headless;
    resetScriptOptions();
    std::vector<const char*> argv{"peldra"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    std::vector<const char*> positional{"peldra"};
    std::FILE* out = into ? into : std::tmpfile();
    testing::internal::CaptureStderr();
    scenario::Outcome ended = scenario::outcomeOf([&] {
        int argc = static_cast<int>(argv.size());
        for (int i = 1; i < argc; ++i)
            if (int taken = takeScriptOption(argc, argv.data(), &i); taken < 0)
                throw headless::ProgramExit{2};
            else if (taken == 0)
                positional.push_back(argv[i]);
        for (const std::string& f : files) positional.push_back(f.c_str());
        if (!scriptRequested()) throw headless::ProgramExit{-100};
        throw headless::ProgramExit{
            runScript(static_cast<int>(positional.size()), positional.data(), out)};
    });
    ScriptRun result{ended.code, "", testing::internal::GetCapturedStderr()};
    std::rewind(out);
    char buffer[4096];
    for (size_t n; !into && (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        result.out.append(buffer, n);
    std::fclose(out);
    return result;
}
