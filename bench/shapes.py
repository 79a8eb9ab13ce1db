#!/usr/bin/env python3
"""The index build and Find over catalogues of many shapes, end to end.

For each shape: the catalogue is made once (build/bench/shapes/SHAPE/), read
once into the page cache, then timed, every command pinned to one core:
  - `wc -l` and the built program from its start to the first screen with no
    index file (exec, terminal, build, index write, first screen);
  - for each text that occurs nowhere: `LC_ALL=C grep -c -i -F` and the
    program's Find from ENTER to "Search string not found".
  - `peldra --list` with no index file against `wc -l`, and, when ripgrep
    is installed, `rg -j1 -c -i -F TEXT` for each text beside grep, with
    `peldra --find TEXT` (index present) against it; and `--find driver`,
    a text that many lines hold, against `rg -j1 -i -F driver` printing
    them (no bar).
Each figure is the median of several runs, printed as a ratio to the tool
measured in the same run; the build and wc -l, and --find and rg, are run
by turns, so that both of a pair see the same moments of a busy machine. Then one-line catalogues: 40 MB without a line
feed against 40 MB of ordinary lines.

Then the catalogue of 2,000,000 directories (the tiny shape at 4,000,000
lines): memory per directory (the peak RSS of --find less that of a
one-directory catalogue, divided by the directories: for a text that only a
line added at the end holds, in a copy of the catalogue, and for one that
occurs nowhere), start-up with a valid index, the build and Find, each
against wc -l or grep.

Environment: PELDRA_BENCH_LINES (8000000), PELDRA_BENCH_SHAPES (all, or a
comma list), PELDRA_BENCH_RUNS (5), PELDRA_BENCH_CPU (the last core),
PELDRA_BENCH_ONELINE (1; 0 skips the one-line rows), PELDRA_BENCH_READPATH
(1: --list and --find also with PELDRA_NO_MMAP=1, the data file read; 0 not),
PELDRA_BENCH_MANY (1; 0 skips the 2,000,000 directories), PELDRA_BENCH_BIG
(0; 1 adds the catalogue past 4 GiB, made for the run and removed after it;
PELDRA_BENCH_BIG_LINES sets its lines, 52000000).
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")
PROGRAM = os.path.join(BUILD, "peldra")
GENCAT = os.path.join(BUILD, "peldra_gencat")
PTYRUN = os.path.join(ROOT, "bench", "ptyrun.py")

SHAPES = ["mixed", "plain83", "quoted", "lf", "tiny", "huge", "longtext", "highbytes"]
FIXED_TEXTS = ["qzxwvqj", "xyzzy", "mandelbrot", "nosuchword", "zqxj", "jqkvwxzbfgyp"]
# A text that many lines of every shape hold (a word of the descriptions or
# of the directories' names).
MANY_TEXT = "driver"
RG = shutil.which("rg")
# The script modes once more on the read path (PELDRA_NO_MMAP=1), in the
# same run: the data file read rather than mapped.
READ_PATH = os.environ.get("PELDRA_BENCH_READPATH", "1") != "0"
BUILD_BAR = 2.5
FIND_BAR = 0.7
ONELINE_BAR = 2.0
MANY_LINES = 4000000
MANY_STARTUP_BAR = 0.5
MANY_BUILD_BAR = 4.0
MANY_BYTES_BAR = 64
# The line added to the end of the 2,000,000 directories for the Find whose
# text only the last line holds.
LAST_TEXT = "qjxzvlast"
LAST_LINE = b'ZZZZ/LAST,,LAST.ZIP,,1,B,991231,"The last line, qjxzvlast"\r\n'
BIG_LINES = int(os.environ.get("PELDRA_BENCH_BIG_LINES", "52000000"))

lines = int(os.environ.get("PELDRA_BENCH_LINES", "8000000"))
runs = int(os.environ.get("PELDRA_BENCH_RUNS", "5"))
cpu = os.environ.get("PELDRA_BENCH_CPU", str(os.cpu_count() - 1))
wanted = os.environ.get("PELDRA_BENCH_SHAPES", "all")
shapes = SHAPES if wanted == "all" else [s for s in wanted.split(",") if s]
pin = ["taskset", "-c", cpu]


def timed(argv, **kw):
    start = time.perf_counter()
    out = subprocess.run(argv, stdout=subprocess.PIPE, check=True, **kw).stdout
    return time.perf_counter() - start, out


def median(values):
    return statistics.median(values)


def catalogue(shape, count, directory):
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "CAT.TXT")
    if not os.path.exists(path):
        argv = [GENCAT, "--lines", str(count), "--seed", "1"]
        argv += ["--lf"] if shape == "lf" else ["--shape", shape]
        print("  generating %s (%d lines)" % (path, count), file=sys.stderr)
        subprocess.run(argv + ["--out", path + ".part"], check=True)
        os.rename(path + ".part", path)
    return path


def warm(path):
    with open(path, "rb") as f:
        while f.read(1 << 24):
            pass


def wc_seconds(path):
    return median([timed(pin + ["wc", "-l", path], env=dict(os.environ, LC_ALL="C"))[0]
                   for _ in range(runs)])


def grep_run(path, text):
    argv = pin + ["grep", "-c", "-i", "-F", text, path]
    start = time.perf_counter()
    result = subprocess.run(argv, stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    return time.perf_counter() - start, int(result.stdout or b"0")


def rg_run(path, text, count=True):
    argv = pin + [RG, "-j1"] + (["-c"] if count else []) + ["-i", "-F", text, path]
    start = time.perf_counter()
    subprocess.run(argv, stdout=subprocess.PIPE, env=dict(os.environ, LC_ALL="C"))
    return time.perf_counter() - start


def script_seconds(directory, *args, read=False):
    """The program's script mode, output to /dev/null (exit 1: nothing found);
    read: the data file read rather than mapped (PELDRA_NO_MMAP=1)."""
    argv = pin + [PROGRAM] + list(args) + ["CAT.TXT"]
    env = dict(os.environ, PELDRA_NO_MMAP="1") if read else None
    start = time.perf_counter()
    code = subprocess.run(argv, cwd=directory, stdout=subprocess.DEVNULL, env=env).returncode
    if code not in (0, 1):
        raise SystemExit("%s: exit status %d" % (" ".join(argv), code))
    return time.perf_counter() - start


def list_seconds(directory, read=False):
    values = []
    for _ in range(runs):
        index = os.path.join(directory, "CAT.X")
        if os.path.exists(index):
            os.remove(index)
        values.append(script_seconds(directory, "--list", read=read))
    return median(values)


def program(mode, directory, *args):
    argv = [sys.executable, PTYRUN, mode, " ".join(pin + [PROGRAM]), "CAT.TXT"] + list(args)
    out = subprocess.run(argv, cwd=directory, stdout=subprocess.PIPE, check=True).stdout
    return float(out)


def build_seconds(directory):
    values = []
    for _ in range(runs):
        index = os.path.join(directory, "CAT.X")
        if os.path.exists(index):
            os.remove(index)
        values.append(program("start", directory))
    return median(values)


def interleaved(first, second):
    """Medians of first() and second() run by turns, runs times: the two
    see the same moments of a busy machine."""
    a, b = [], []
    for _ in range(runs):
        a.append(first())
        b.append(second())
    return median(a), median(b)


def wc_and_build(path, directory):
    def wc():
        return timed(pin + ["wc", "-l", path], env=dict(os.environ, LC_ALL="C"))[0]

    def build():
        index = os.path.join(directory, "CAT.X")
        if os.path.exists(index):
            os.remove(index)
        return program("start", directory)

    return interleaved(wc, build)


def find_seconds(directory, text):
    return median([program("find", directory, text) for _ in range(runs)])


def common_letters(path):
    with open(path, "rb") as f:
        sample = f.read(64 << 20).lower()
    counts = sorted(((sample.count(bytes([c])), chr(c)) for c in range(ord("a"), ord("z") + 1)),
                    reverse=True)
    return [c for _, c in counts]


def absent_texts(path):
    """The fixed texts, and texts of 4, 8 and 12 of the most common letters,
    each checked to occur nowhere (case ignored)."""
    letters = common_letters(path)
    texts = []
    for text in FIXED_TEXTS:
        if grep_run(path, text)[1] == 0:
            texts.append(text)
    rng = random.Random(1)
    for length in (4, 8, 12):
        pool = letters[:4] if length > 4 else letters[:6]
        for _ in range(40):
            text = "".join(rng.choice(pool) for _ in range(length))
            if grep_run(path, text)[1] == 0:
                texts.append(text)
                break
    return texts, "".join(letters[:6])


def verdict(ratio, bar):
    return "met" if ratio <= bar else "MISSED"


def shape_rows(shape):
    directory = os.path.join(BUILD, "shapes", shape)
    path = catalogue(shape, lines, directory)
    warm(path)
    size = os.path.getsize(path)
    texts, letters = absent_texts(path)
    wc, build = wc_and_build(path, directory)
    listing = list_seconds(directory)
    listing_read = list_seconds(directory, read=True) if READ_PATH else None
    print("%-10s %7.1f MB  common letters %s" % (shape, size / 1e6, letters))
    # The shape of 1 to 3 lines a directory has the bar of many directories.
    bar = MANY_BUILD_BAR if shape == "tiny" else BUILD_BAR
    print("  build, start to first screen  %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l  (<= %.1f: %s)"
          % (build * 1e3, wc * 1e3, build / wc, bar, verdict(build / wc, bar)))
    print("  --list, no index              %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l"
          % (listing * 1e3, wc * 1e3, listing / wc))
    if READ_PATH:
        print("  --list, no index, read path   %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l"
              % (listing_read * 1e3, wc * 1e3, listing_read / wc))
    worst = build / wc <= bar
    for text in texts:
        grep = median([grep_run(path, text)[0] for _ in range(runs)])
        find = find_seconds(directory, text)
        print("  find %-14s            %8.1f ms  grep  %7.1f ms  %5.2f x grep   (<= %.1f: %s)"
              % (text, find * 1e3, grep * 1e3, find / grep, FIND_BAR,
                 verdict(find / grep, FIND_BAR)))
        if RG:
            rg, script = interleaved(lambda: rg_run(path, text),
                                     lambda: script_seconds(directory, "--find", text))
            print("       %-14s   --find %8.1f ms  rg    %7.1f ms  %5.2f x rg     find %5.2f x rg"
                  % ("", script * 1e3, rg * 1e3, script / rg, find / rg))
            if READ_PATH:
                read = median([script_seconds(directory, "--find", text, read=True)
                               for _ in range(runs)])
                print("       %-14s   read   %8.1f ms  rg    %7.1f ms  %5.2f x rg     (--find, read path)"
                      % ("", read * 1e3, rg * 1e3, read / rg))
        worst = worst and find / grep <= FIND_BAR
    if RG:
        # A text on many lines: --find writes each, rg prints each.
        count = int(subprocess.run([RG, "-j1", "-c", "-i", "-F", MANY_TEXT, path],
                                   stdout=subprocess.PIPE).stdout or b"0")
        rg, script = interleaved(lambda: rg_run(path, MANY_TEXT, count=False),
                                 lambda: script_seconds(directory, "--find", MANY_TEXT))
        print("  --find %-10s %8d lines %8.1f ms  rg    %7.1f ms  %5.2f x rg (printing them)"
              % (MANY_TEXT, count, script * 1e3, rg * 1e3, script / rg))
    sys.stdout.flush()
    return worst


def oneline_rows():
    base = os.path.join(BUILD, "shapes", "oneline")
    normal_dir = os.path.join(base, "normal")
    single_dir = os.path.join(base, "single")
    normal = catalogue("mixed", 450000, normal_dir)
    os.makedirs(single_dir, exist_ok=True)
    single = os.path.join(single_dir, "CAT.TXT")
    if not os.path.exists(single):
        with open(normal, "rb") as f:
            data = f.read().replace(b"\r", b"").replace(b"\n", b"")
        with open(single, "wb") as f:
            f.write(data)
    for p in (normal, single):
        warm(p)
    a = build_seconds(normal_dir)
    b = build_seconds(single_dir)
    print("one line   %7.1f MB against %.1f MB of %s lines" % (os.path.getsize(single) / 1e6,
                                                               os.path.getsize(normal) / 1e6,
                                                               "450,000"))
    print("  build, start to first screen  %8.1f ms  lines %7.1f ms  %5.2f x      (<= %.1f: %s)"
          % (b * 1e3, a * 1e3, b / a, ONELINE_BAR, verdict(b / a, ONELINE_BAR)))
    fa = find_seconds(normal_dir, "qzxwvqj")
    fb = find_seconds(single_dir, "qzxwvqj")
    # Find has no bar here, only linear time: every 255-byte piece of the
    # line is a directory of its own, loaded and searched.
    print("  find qzxwvqj                  %8.1f ms  lines %7.1f ms  %5.2f x      (%.1f ms per MB)"
          % (fb * 1e3, fa * 1e3, fb / fa, fb * 1e3 / (os.path.getsize(single) / 1e6)))
    return b / a <= ONELINE_BAR


def start_seconds(directory):
    """Start to the first screen with the index in place."""
    if not os.path.exists(os.path.join(directory, "CAT.X")):
        program("start", directory)
    return median([program("start", directory) for _ in range(runs)])


def peak_rss_kb(directory, *args):
    """The peak resident set of one run of the program. GNU time forks it
    from a small process: a child of this one would start from Python's
    own peak."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + pin + [PROGRAM] + list(args),
                         cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE).stderr
    return int(out.split()[-1])


def many_rows():
    directory = os.path.join(BUILD, "shapes", "tiny4m")
    path = catalogue("tiny", MANY_LINES, directory)
    one = os.path.join(BUILD, "shapes", "onedir")
    os.makedirs(one, exist_ok=True)
    with open(os.path.join(one, "CAT.TXT"), "w") as f:
        f.write("ONE,,A.ZIP,,1,B,920101,one file %s\r\n" % LAST_TEXT)
    warm(path)
    wc, build = wc_and_build(path, directory)
    start = start_seconds(directory)
    # The same catalogue with one line more, the only one that holds
    # LAST_TEXT: --find of it reads the directory table and passes every
    # directory through the search after its pass over the data file.
    last = os.path.join(BUILD, "shapes", "tiny4mlast")
    os.makedirs(last, exist_ok=True)
    last_path = os.path.join(last, "CAT.TXT")
    if not os.path.exists(last_path) or os.path.getsize(last_path) != \
            os.path.getsize(path) + len(LAST_LINE):
        shutil.copyfile(path, last_path + ".part")
        with open(last_path + ".part", "ab") as f:
            f.write(LAST_LINE)
        os.rename(last_path + ".part", last_path)
    warm(last_path)
    for d in (last, one):
        subprocess.run(pin + [PROGRAM, "--list", "CAT.TXT"], cwd=d, stdout=subprocess.DEVNULL)
    with open(os.path.join(last, "CAT.X"), "rb") as f:
        directories = (os.fstat(f.fileno()).st_size - 16) // 38

    def peak(d, text):
        return min(peak_rss_kb(d, "--find", text, "CAT.TXT") for _ in range(3))

    found, base = peak(last, LAST_TEXT), peak(one, LAST_TEXT)
    nowhere, base_nowhere = peak(last, "zqxjkv"), peak(one, "zqxjkv")
    per = (found - base) * 1024.0 / directories
    per_nowhere = (nowhere - base_nowhere) * 1024.0 / directories
    print("2,000,000 directories: tiny at %d lines, %.1f MB, %d directories"
          % (MANY_LINES, os.path.getsize(path) / 1e6, directories))
    print("  memory per directory          %8.1f bytes (--find of the last line: peak %d KB,"
          " one directory %d KB)  (<= %d: %s)"
          % (per, found, base, MANY_BYTES_BAR, verdict(per, MANY_BYTES_BAR)))
    print("  memory per directory          %8.1f bytes (--find of a text nowhere: peak %d KB,"
          " one directory %d KB)  (<= %d: %s)"
          % (per_nowhere, nowhere, base_nowhere, MANY_BYTES_BAR,
             verdict(per_nowhere, MANY_BYTES_BAR)))
    print("  start-up, valid index         %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l  (<= %.1f: %s)"
          % (start * 1e3, wc * 1e3, start / wc, MANY_STARTUP_BAR,
             verdict(start / wc, MANY_STARTUP_BAR)))
    print("  build, start to first screen  %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l  (<= %.1f: %s)"
          % (build * 1e3, wc * 1e3, build / wc, MANY_BUILD_BAR, verdict(build / wc, MANY_BUILD_BAR)))
    met = per <= MANY_BYTES_BAR and per_nowhere <= MANY_BYTES_BAR and start / wc <= MANY_STARTUP_BAR and build / wc <= MANY_BUILD_BAR
    for text in ("qzxwvqj", "xyzzy"):
        grep, count = grep_run(path, text)
        if count:
            continue
        grep = median([grep_run(path, text)[0] for _ in range(runs)])
        find = find_seconds(directory, text)
        print("  find %-14s            %8.1f ms  grep  %7.1f ms  %5.2f x grep   (<= %.1f: %s)"
              % (text, find * 1e3, grep * 1e3, find / grep, FIND_BAR,
                 verdict(find / grep, FIND_BAR)))
        met = met and find / grep <= FIND_BAR
    sys.stdout.flush()
    return met


def big_rows():
    """A catalogue past 4 GiB (the mixed shape), made for this run and
    removed after it: the build, start-up with its wide index and --find,
    against wc -l and rg."""
    directory = os.path.join(BUILD, "shapes", "big")
    shutil.rmtree(directory, ignore_errors=True)
    try:
        path = catalogue("mixed", BIG_LINES, directory)
        size = os.path.getsize(path)
        if size < 1 << 32:
            print("big: %d lines make %.2f GB, under 4 GiB: PELDRA_BENCH_BIG_LINES too small"
                  % (BIG_LINES, size / 1e9))
            return True
        warm(path)
        wc, build = wc_and_build(path, directory)
        listing = list_seconds(directory)
        start = start_seconds(directory)
        with open(os.path.join(directory, "CAT.X"), "rb") as f:
            signature = f.read(8).decode("ascii", "replace")
            directories = (os.fstat(f.fileno()).st_size - 20) // 42
        print("big: mixed at %d lines, %.2f GB, %d directories, index %s"
              % (BIG_LINES, size / 1e9, directories, signature))
        print("  build, start to first screen  %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l"
              % (build * 1e3, wc * 1e3, build / wc))
        print("  --list, no index              %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l"
              % (listing * 1e3, wc * 1e3, listing / wc))
        print("  start-up, valid index         %8.1f ms  wc -l %7.1f ms  %5.2f x wc -l"
              % (start * 1e3, wc * 1e3, start / wc))
        for text in ("qzxwvqj", "xyzzy"):
            if not RG:
                break
            rg = median([rg_run(path, text) for _ in range(runs)])
            script = median([script_seconds(directory, "--find", text) for _ in range(runs)])
            print("  --find %-14s   %8.1f ms  rg    %7.1f ms  %5.2f x rg"
                  % (text, script * 1e3, rg * 1e3, script / rg))
        sys.stdout.flush()
        return True
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    print("Shapes: %d lines, median of %d runs, pinned to CPU %s, %s" %
          (lines, runs, cpu, time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))
    if not RG:
        print("ripgrep (rg) not found: its columns are left out; install it with"
              " apt-get install ripgrep (bench/run.sh does as root)")
    met = True
    for shape in shapes:
        met = shape_rows(shape) and met
    if os.environ.get("PELDRA_BENCH_ONELINE", "1") != "0":
        met = oneline_rows() and met
    if os.environ.get("PELDRA_BENCH_MANY", "1") != "0":
        met = many_rows() and met
    if os.environ.get("PELDRA_BENCH_BIG", "0") == "1":
        met = big_rows() and met
    print("every bar: %s" % ("met" if met else "MISSED"))


if __name__ == "__main__":
    main()
