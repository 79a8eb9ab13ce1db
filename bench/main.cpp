// peldra_bench: the program's index build, start-up, directory opening and
// find over a large catalogue, each beside the shell tool it is held against.
//
//   peldra_bench --catalogue=FILE [Google Benchmark options]
//
// FILE must fit the program's path fields (a short or relative path); the
// index file is written beside it. bench/run.sh makes the catalogue and runs
// this with the right arguments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cases.h"
#include "files/fileservices.h"
#include "frame/locations.h"
#include "support.h"

namespace {

// Times are averages in seconds, so the summary scales them to ms or us when it prints.
struct Figure {
    double realSeconds = 0;  // per iteration
    double cpuSeconds = 0;
    std::map<std::string, double> counters;
};

// The console report, keeping each case's figures for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // OO_Tabular without the colour flag gives counters their own columns and keeps colour codes
    // out of the output.
    SummaryReporter() : ConsoleReporter(OO_Tabular) {}

    std::map<std::string, Figure> figures;

    // Stores what the summary needs, then hands the full list to the base class, so failed and
    // aggregate runs still appear on the console.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregate rows (mean, median and so on, present with repetitions) are not timings of
            // their own and would overwrite a real run. The zero test protects the division below.
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // The key is the function name without arguments. With repetitions each run overwrites
            // the one before, so the last one is summarised.
            Figure& f = figures[run.run_name.function_name];
            double n = static_cast<double>(run.iterations);
            // The accumulated time covers all iterations: 2 s over 50 iterations becomes 0.04 s,
            // shown later as 40.0 ms.
            f.realSeconds = run.real_accumulated_time / n;
            f.cpuSeconds = run.cpu_accumulated_time / n;
            for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Reads the whole file once, so that every case finds it in the page cache.
bool warmPageCache(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    // The data is dropped; reading it is the point. A return of 0 ends the loop at the end of the
    // file and on a read error alike, so true says only that the file could be opened.
    while (std::fread(buffer.get(), 1, 1 << 20, file) > 0) {
    }
    std::fclose(file);
    return true;
}

// The first index build of the process writes the index file the later
// cases read, and shows the memory a build takes: nothing has been
// allocated and released before it, so the peak is not hidden by reuse.
bool firstBuild(std::string* error) {
    // With an index already on disk the load could read it instead of building one, and the memory
    // figure would not be that of a build.
    deleteFile(indexFilePath);
    // The peak is reset before the current size is read, so that both start from the same level.
    // With 6000 kB before and a peak of 30000 kB, the growth is 24000 kB.
    bool peakReset = bench::resetPeakResident();
    long before = bench::residentKilobytes();
    if (!bench::loadIndex(error)) return false;
    long peak = bench::peakResidentKilobytes();
    // Counted while the catalogue is still loaded; the summary needs the number after it has been
    // released.
    bench::buildMemory.directories = bench::directoryTotal();
    // Without a working reset the peak could date from before the build, and -1 marks an unknown
    // size. In either case measured stays false and the summary leaves the memory line out.
    if (peakReset && before >= 0 && peak >= 0) {
        bench::buildMemory.growthKilobytes = peak - before;
        bench::buildMemory.measured = true;
    }
    bench::releaseCatalogue();
    return true;
}

// Null when the case left no figure, because a filter excluded it or it failed. The pointer leads
// into the reporter's map and lives no longer than the reporter.
const Figure* find(const SummaryReporter& reporter, const char* name) {
    auto it = reporter.figures.find(name);
    return it == reporter.figures.end() ? nullptr : &it->second;
}

// A missing figure and a missing counter both read as 0.
double counter(const Figure* f, const char* name) {
    if (!f) return 0;
    auto it = f->counters.find(name);
    return it == f->counters.end() ? 0 : it->second;
}

// Each case's line appears only if that case has a figure, and a comparison only if its baseline
// has one too, so a filtered run gives a shorter summary.
void printSummary(const SummaryReporter& reporter) {
    const Figure* wc = find(reporter, bench::wcName);
    const Figure* build = find(reporter, bench::buildName);
    const Figure* startup = find(reporter, bench::startupName);
    const Figure* open = find(reporter, bench::openName);
    const Figure* grep = find(reporter, bench::grepName);
    const Figure* search = find(reporter, bench::findName);
    // Dereferences without a test: call it only for a figure already found to be non-null.
    auto ms = [](const Figure* f) { return f->realSeconds * 1e3; };
    auto verdict = [](bool met) { return met ? "met" : "MISSED"; };

    std::printf(
        "\nSummary: %s, %.1f MB, %llu lines, %ld directories (real time, warm page cache)\n",
        bench::catalogue.hostPath.c_str(), static_cast<double>(bench::catalogue.bytes) / 1e6,
        static_cast<unsigned long long>(bench::catalogue.lines), bench::buildMemory.directories);
    if (wc) std::printf("  wc -l                         %9.1f ms\n", ms(wc));
    // A build of 120 ms beside a wc of 40 ms prints 3.00 x and meets the target.
    if (build) {
        std::printf("  a. index build                %9.1f ms", ms(build));
        if (wc)
            std::printf("   %.2f x wc -l   (target <= 4: %s)", build->realSeconds / wc->realSeconds,
                        verdict(build->realSeconds <= 4 * wc->realSeconds));
        std::printf("\n");
    }
    // Unlike the catalogue size above, these megabytes are 1024 x 1024 bytes. A growth of 20480 kB
    // over 50000 directories prints 20.0 MB and 419 bytes per directory.
    if (bench::buildMemory.measured)
        std::printf("     peak RSS growth            %9.1f MB   %.0f bytes per directory\n",
                    static_cast<double>(bench::buildMemory.growthKilobytes) / 1024.0,
                    bench::buildMemory.directories > 0
                        ? static_cast<double>(bench::buildMemory.growthKilobytes) * 1024.0 /
                              static_cast<double>(bench::buildMemory.directories)
                        : 0.0);
    // The ratio is turned round here: wc at 50 ms and start-up at 4 ms print 1/12.5, and the
    // target is met because 4 x 10 <= 50.
    if (startup) {
        std::printf("  b. start-up, valid index      %9.2f ms", ms(startup));
        if (wc)
            std::printf("   1/%.1f of wc -l (target <= 1/10: %s)",
                        wc->realSeconds / startup->realSeconds,
                        verdict(startup->realSeconds * 10 <= wc->realSeconds));
        std::printf("\n");
    }
    // Judged on CPU time, with real time shown for information; the limit of 1e-3 s is the 1000 us
    // in the text.
    if (open)
        std::printf(
            "  c. open %4.0f-line directory   %9.1f us CPU (%.1f us real)   (target < 1000: %s)\n",
            counter(open, "lines"), open->cpuSeconds * 1e6, open->realSeconds * 1e6,
            verdict(open->cpuSeconds < 1e-3));
    if (grep) std::printf("  grep -c -i -F %s          %9.1f ms\n", bench::absentText, ms(grep));
    if (search) {
        std::printf("  d. find, no match             %9.1f ms", ms(search));
        if (grep)
            std::printf("   %.2f x grep    (target <= 1: %s)",
                        search->realSeconds / grep->realSeconds,
                        verdict(search->realSeconds <= grep->realSeconds));
        std::printf("\n");
    }
}

}  // namespace

// Returns 2 for bad arguments and 1 when the catalogue or the first build fails. A missed target
// is only printed and still returns 0.
int main(int argc, char** argv) {
    // Takes the library's own options out of argv, so whatever the loop below doesn't know is an
    // error.
    benchmark::Initialize(&argc, argv);
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--catalogue=", 12) == 0) {
            // 12 is the length of "--catalogue=". A repeated option replaces the earlier one, and
            // an empty value ends in the usage message.
            path = argv[i] + 12;
        } else {
            std::fprintf(stderr, "peldra_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: peldra_bench --catalogue=FILE [benchmark options]\n");
        return 2;
    }
    std::error_code failure;
    bench::catalogue.hostPath = path;
    // The error_code overload reports a missing file here instead of throwing.
    bench::catalogue.bytes = std::filesystem::file_size(path, failure);
    if (failure) {
        std::fprintf(stderr, "peldra_bench: %s: %s\n", path.c_str(), failure.message().c_str());
        return 1;
    }
    std::string error;
    // Has to come before the first build, which deletes and rewrites the file indexFilePath names.
    if (!bench::setCataloguePaths(path, &error)) {
        std::fprintf(stderr, "peldra_bench: %s\n", error.c_str());
        return 1;
    }
    bench::prepareScreen();
    warmPageCache(path);
    if (!firstBuild(&error)) {
        std::fprintf(stderr, "peldra_bench: the first index build failed: %s\n", error.c_str());
        return 1;
    }

    bench::registerCases();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
