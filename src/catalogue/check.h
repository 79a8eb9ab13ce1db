// The catalogue check: one pass over the data file, line by line as the
// index build reads it, that reports what the program would cut or take
// apart: fields longer than the program keeps, lines of fewer than eight
// fields, dates that are no real YYMMDD date, lines longer than 255
// characters, and directories whose lines come in more than one run. The
// report goes out in line order once the whole file is read, then a
// summary; the index is neither read nor written.
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/textstream.h"

struct CheckTotals {
    uint64_t lines = 0;        // as the line reader gives them: each piece of a longer line is one
    uint64_t directories = 0;  // directory names, each counted once
    uint64_t problems = 0;     // report lines before the summary
};

// Writes catalogue text (a directory name, a date) to out.
using PutCatalogueText = void (*)(std::FILE* out, const char* text);

// Reads stream from where it stands to the end of its data and writes the
// report to out, catalogue text through put. 0, or the status of a read
// that failed, or status::dataFileEmpty for data without a line: nothing is
// written then.
int16_t checkCatalogue(TextStream* stream, std::FILE* out, PutCatalogueText put,
                       CheckTotals* totals);
