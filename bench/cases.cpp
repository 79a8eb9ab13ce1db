/*
 * Times the program's own operations beside shell commands that do comparable work, and registers
 * both kinds with Google Benchmark. Command cases go through timeCommand, which runs a command per
 * iteration; program cases call the catalogue code in this process and drop what they loaded with
 * releaseCatalogue. They share global state: the catalogue description, statusCode and the index
 * file on disk. That file ties two cases together, since indexBuild leaves it behind and
 * startupWithIndex refuses to run without it. A failed step ends its case through SkipWithError.
 */
#include "cases.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/filelist.h"
#include "catalogue/index.h"
#include "catalogue/selection.h"
#include "files/fileservices.h"
#include "files/textstream.h"
#include "frame/locations.h"
#include "frame/program.h"
#include "frame/scripts.h"
#include "frame/status.h"
#include "listview/listview.h"
#include "platform/headless.h"
#include "support.h"
#include "ui/find.h"

namespace bench {
namespace {

using benchmark::Counter;

void addCommandCounters(benchmark::State& state, double childCpuSeconds) {
    // The argument is a sum over the iterations and kAvgIterations divides it: 0.5 s over 10
    // iterations shows as 50 ms.
    state.counters["child_cpu_ms"] = Counter(childCpuSeconds * 1e3, Counter::kAvgIterations);
    // Counts the whole catalogue once per iteration, as the program cases do, so the byte rates
    // can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(catalogue.bytes));
}

// Runs a baseline command once per iteration; *output is its last output.
void timeCommand(benchmark::State& state, const std::string& command, std::string* output) {
    // Summed by hand because the commands spend their CPU time in child processes, outside this
    // process's own clock.
    double cpu = 0;
    for (auto _ : state) {
        double used = 0;
        if (!runCommand(command, output, &used)) {
            state.SkipWithError("the command did not run");
            return;
        }
        cpu += used;
    }
    addCommandCounters(state, cpu);
}

// The start-up with the catalogue and its index loaded and the directory
// view set up, as the directory list screen finds it.
bool openCatalogue(benchmark::State& state) {
    // On false the case is already marked as skipped and the caller just returns; on true the
    // caller owes a releaseCatalogue.
    std::string error;
    if (!loadIndex(&error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    buildDirectoryView();
    return true;
}

// --- a: the index build, against wc -l --------------------------------------

void wcLines(benchmark::State& state) {
    std::string output;
    // Fed by redirection, wc prints the count without a file name.
    timeCommand(state, "LC_ALL=C wc -l < " + shellQuoted(catalogue.hostPath), &output);
    // strtoull skips leading blanks and stops at the line end, so the raw output can be passed as
    // it is.
    catalogue.lines = std::strtoull(output.c_str(), nullptr, 10);
}

void indexBuild(benchmark::State& state) {
    long directories = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous pass left an index file; it has to go before loadIndex runs, or the pass
        // would not measure a build.
        deleteFile(indexFilePath);
        state.ResumeTiming();
        // No index file: open the data file, create the index, build it with
        // its progress display and ESC checks, write it, close it.
        std::string error;
        if (!loadIndex(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        // Has to be read while the catalogue is still loaded, hence before releaseCatalogue.
        directories = directoryTotal();
        releaseCatalogue();
        state.ResumeTiming();
    }
    state.counters["directories"] = static_cast<double>(directories);
    if (buildMemory.measured) {
        state.counters["peak_rss_growth_KB"] = static_cast<double>(buildMemory.growthKilobytes);
        // Growth is in kilobytes: 2048 KB over 16384 directories gives 128 bytes each. Zero
        // directories give 0 instead of a division by zero.
        state.counters["bytes_per_directory"] =
            buildMemory.directories > 0 ? static_cast<double>(buildMemory.growthKilobytes) *
                                              1024.0 / static_cast<double>(buildMemory.directories)
                                        : 0.0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(catalogue.bytes));
}

// --- b: the start-up with a valid index file ----------------------------------

void startupWithIndex(benchmark::State& state) {
    FindRecord record;
    // Besides checking that the file exists, this fills the record whose size is reported as
    // index_bytes.
    if (findFile(&record, indexFilePath) != 0) {
        state.SkipWithError("no index file: run the index build first");
        return;
    }
    long directories = 0;
    for (auto _ : state) {
        std::string error;
        if (!loadIndex(&error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        directories = directoryTotal();
        releaseCatalogue();
        state.ResumeTiming();
    }
    state.counters["directories"] = static_cast<double>(directories);
    state.counters["index_bytes"] = static_cast<double>(record.size);
}

// --- c: opening a directory of about 1000 lines -------------------------------

void openDirectoryList(benchmark::State& state) {
    if (!openCatalogue(state)) return;
    DirNode* chosen = nullptr;
    // Picks the directory whose line count is nearest 1000. The comparison is strict, so of 980
    // and 1020 the one met first stays.
    for (DirNode* d = firstDirectory(); d; d = masterNextDir(d))
        if (!chosen || std::abs(d->record.count - 1000) < std::abs(chosen->record.count - 1000))
            chosen = d;
    // Each open starts with the stream's buffer somewhere else in the file,
    // as after browsing other directories: the lines are read afresh.
    uint32_t elsewhere =
        chosen->record.offset >= (8u << 20) ? 0 : chosen->record.offset + (8u << 20);
    for (auto _ : state) {
        state.PauseTiming();
        const char* data;
        uint32_t length;
        // For a directory at 3 MiB the other place is 11 MiB; for one at 20 MiB it is the start of
        // the file.
        seekTextStream(dataStream, elsewhere);
        readTextBlock(dataStream, &data, &length);
        state.ResumeTiming();
        FileNode* chain = loadFileList(chosen);
        if (statusCode != 0) {
            state.SkipWithError("loadFileList failed");
            // Leaves the loop without returning, so that releaseCatalogue below still runs.
            break;
        }
        installFileList(0, chain);
    }
    state.counters["lines"] = chosen->record.count;
    state.counters["listed"] = static_cast<double>(fileCount);
    releaseCatalogue();
}

// --- d: a find that matches nothing, against grep -----------------------------

void grepNothing(benchmark::State& state) {
    std::string output;
    // absentText enters the shell command unquoted and must stay free of blanks and shell
    // characters. grep exits with 1 when no line matches, so runCommand has to accept that status
    // for this case to give a figure.
    timeCommand(
        state,
        std::string("LC_ALL=C grep -c -i -F ") + absentText + " " + shellQuoted(catalogue.hostPath),
        &output);
    state.counters["matches"] = std::strtod(output.c_str(), nullptr);
}

void findNothing(benchmark::State& state) {
    if (!openCatalogue(state)) return;
    long directories = directoryTotal();
    for (auto _ : state) {
        // Text and status are set afresh in each pass, so a leftover status cannot pass for the
        // result of this search.
        std::strcpy(searchString, absentText);
        statusCode = 0;
        searchFiles(true);
        // Not found is the expected outcome here; a status of 0 means the text did turn up.
        if (statusCode != status::searchNotFound) {
            state.SkipWithError(statusCode == 0 ? "the text was found" : "the search failed");
            break;
        }
    }
    state.counters["directories"] = static_cast<double>(directories);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(catalogue.bytes));
    releaseCatalogue();
}

// --- e: the same search from a script, against d ----------------------------

void scriptFindNothing(benchmark::State& state) {
    std::FILE* out = std::fopen("/dev/null", "w");
    const char* options[] = {"peldra", "--find", absentText};
    const char* argv[] = {"peldra", catalogue.hostPath.c_str()};
    for (auto _ : state) {
        resetScriptOptions();
        int at = 1;
        // Parsing starts at index 1, the option itself, past the program name.
        takeScriptOption(3, options, &at);
        // Stays -1 unless runScript returns or throws ProgramExit; either way the exit code ends
        // up here.
        int result = -1;
        try {
            result = runScript(2, argv, out);
        } catch (const platform::headless::ProgramExit& exit) {
            result = exit.code;
        }
        state.PauseTiming();
        screenless = false;
        releaseCatalogue();
        state.ResumeTiming();
        if (result != 1) {
            state.SkipWithError("--find did not end with 1 (nothing found)");
            break;
        }
    }
    std::fclose(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(catalogue.bytes));
}

}  // namespace

void registerCases() {
    using benchmark::kMillisecond;
    using benchmark::RegisterBenchmark;
    // Wall-clock time is the one fair measure here, as a command's work happens outside this
    // process.
    RegisterBenchmark(wcName, wcLines)->UseRealTime()->Unit(kMillisecond)->MinTime(2.0);
    // A fixed five passes; the last one leaves the index file that the next case opens.
    RegisterBenchmark(buildName, indexBuild)->UseRealTime()->Unit(kMillisecond)->Iterations(5);
    RegisterBenchmark(startupName, startupWithIndex)
        ->UseRealTime()
        ->Unit(kMillisecond)
        ->MinTime(2.0);
    RegisterBenchmark(openName, openDirectoryList)->UseRealTime()->Unit(benchmark::kMicrosecond);
    RegisterBenchmark(grepName, grepNothing)->UseRealTime()->Unit(kMillisecond)->MinTime(2.0);
    RegisterBenchmark(findName, findNothing)->UseRealTime()->Unit(kMillisecond)->MinTime(2.0);
    RegisterBenchmark(scriptFindName, scriptFindNothing)
        ->UseRealTime()
        ->Unit(kMillisecond)
        ->MinTime(2.0);
}

}  // namespace bench
