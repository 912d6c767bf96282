#!/usr/bin/env python3
"""Tabulo's export from the sources other than Access: the 200,000 benchmark
rows (those of dictionary_large.mdb) as CSV and as .xlsx, and the 4.3 million
words of Debian's Polish list (/usr/share/dict/polish, package wpolish) as CSV
and as SQLite. The CSV of the word list is also sorted the way a user would
otherwise do it, side by side with Tabulo, run for run:

    LC_ALL=pl_PL.UTF-8 sort -t, -k1,1 words.csv | iconv -f UTF-8 -t WINDOWS-1250

Targets: Tabulo faster than that pipeline on the word list, and its peak
memory under 3 times the size of its input on the CSV and SQLite sources
(the .xlsx, a zip of XML, is reported). Writes the
section "## Sources" of bench/RESULTS.md (or prints it with --print) and exits
1 when a target is missed.

    python3 bench/bench_sources.py [--bin DIR] [--data DIR] [--runs N] [--print]
    BENCH_ONLY=sources bench/run            (the same, from the benchmark driver)

The pl_PL.UTF-8 locale comes from Debian's `locales` package: run as root,
this script generates it when it is missing (/etc/locale.gen, locale-gen);
otherwise the sort baseline is skipped and the section says so. The data is
made under DATA/sources (default bench/data/sources) when missing: Python 3
standard library only, plus sources/formats/testdata/fixture_writers.py for
the .xlsx.
"""

import argparse
import csv
import os
import sqlite3
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "sources", "formats", "testdata"))

import bench_util  # noqa: E402
import gen_access  # noqa: E402

WORDLIST = "/usr/share/dict/polish"
LOCALE = "pl_PL.UTF-8"
ROWS = 200_000
SEED = 20240601  # gen_access's, so the rows are dictionary_large.mdb's
MAX_MEMORY_RATIO = 3.0
RSS_FILE = "/tmp/bench-sources-rss.%d" % os.getpid()


def log(*args):
    print("bench_sources:", *args, file=sys.stderr, flush=True)


def run_once(argv, shell=False, env=None):
    """Wall time and peak RSS (bytes) of one run, through GNU time."""
    if shell:
        argv = ["sh", "-c", argv]
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", RSS_FILE] + argv,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (argv, proc.returncode,
                                                  proc.stderr.decode(errors="replace")[-400:]))
    with open(RSS_FILE) as f:
        rss = int(f.read().split()[-1]) * 1024
    os.unlink(RSS_FILE)
    return wall, rss


def have_locale():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    return any(l.lower().replace("-", "") == "pl_pl.utf8" for l in out)


def ensure_locale():
    """Generates pl_PL.UTF-8 (package locales) when missing and run as root."""
    if have_locale():
        return True
    if os.geteuid() != 0 or not os.path.exists("/etc/locale.gen"):
        return False
    log("generating the pl_PL.UTF-8 locale (locales package: /etc/locale.gen, locale-gen)")
    with open("/etc/locale.gen") as f:
        lines = f.read().splitlines()
    lines = [l.lstrip("# ") if l.lstrip("# ").startswith("pl_PL.UTF-8 UTF-8") else l for l in lines]
    with open("/etc/locale.gen", "w") as f:
        f.write("\n".join(lines) + "\n")
    subprocess.run(["locale-gen"], check=True, stdout=subprocess.DEVNULL)
    return have_locale()


# --- data -------------------------------------------------------------------

def benchmark_rows():
    """(TitleLexon, TextLexon, Title) of dictionary_large.mdb, in its row order."""
    for title, text in gen_access.entries(ROWS, SEED):
        yield title.lower(), text, title


def make_rows_csv(path):
    with open(path + ".tmp", "w", encoding="utf-8", newline="") as f:
        out = csv.writer(f)
        out.writerow(["TitleLexon", "TextLexon", "Title"])
        out.writerows(benchmark_rows())
    os.replace(path + ".tmp", path)


def make_access(path):
    template = os.path.join(ROOT, "tabulo", "testdata", "dictionary_empty.mdb")
    gen_access.generate(ROWS, path + ".tmp", SEED, template)
    os.replace(path + ".tmp", path)


def make_rows_xlsx(path):
    import fixture_writers
    fixture_writers.write_xlsx(path + ".tmp", ["TitleLexon", "TextLexon", "Title"],
                               [list(r) for r in benchmark_rows()])
    os.replace(path + ".tmp", path)


def words():
    with open(WORDLIST, encoding="utf-8") as f:
        for line in f:
            word = line.rstrip("\n")
            if word:
                yield word


def make_words_csv(path):
    # A word list for the phone: each word a title, no text.
    with open(path + ".tmp", "w", encoding="utf-8", newline="") as f:
        f.write("TitleLexon,TextLexon\n")
        for word in words():
            f.write(word + ",\n")
    os.replace(path + ".tmp", path)


def make_words_sqlite(path):
    if os.path.exists(path + ".tmp"):
        os.unlink(path + ".tmp")
    db = sqlite3.connect(path + ".tmp")
    db.execute("CREATE TABLE Dictionary (TitleLexon TEXT, TextLexon TEXT)")
    db.executemany("INSERT INTO Dictionary VALUES (?, '')", ((w,) for w in words()))
    db.commit()
    db.close()
    os.replace(path + ".tmp", path)


def made(path, maker):
    if not os.path.exists(path):
        log("making", path)
        maker(path)
    return path


def xlsx_supported(tabulo):
    """Whether this Tabulo reads .xlsx (the spreadsheet reader is built in)."""
    probe = os.path.join(ROOT, "sources", "testdata", "hyphens.xlsx")
    proc = subprocess.run([tabulo, "--db", probe, "--out", "/dev/null"], capture_output=True)
    return proc.returncode == 0


# --- measuring --------------------------------------------------------------

def median_runs(runs, commands):
    """Runs each (name, argv, shell) `runs` times, taking turns; the median
    wall time and the largest peak RSS of each."""
    walls = {name: [] for name, _, _ in commands}
    rss = {name: 0 for name, _, _ in commands}
    for _ in range(runs):
        for name, argv, shell in commands:
            w, r = run_once(argv, shell=shell)
            walls[name].append(w)
            rss[name] = max(rss[name], r)
    return {name: (statistics.median(walls[name]), rss[name]) for name in walls}


def measure(bin_dir, data_dir, runs):
    tabulo = os.path.join(bin_dir, "Tabulo")
    out = os.path.join(data_dir, "out.xv1")
    figures = []   # (source, input bytes, rows, wall, rss, note)
    failures = []
    notes = []

    def tabulo_run(name, source, rows, extra="", guarded=True):
        result = median_runs(runs, [(name, [tabulo, "--db", source, "--out", out], False)])
        wall, rss = result[name]
        size = os.path.getsize(source)
        figures.append((name, size, rows, wall, rss, extra))
        if guarded and rss > MAX_MEMORY_RATIO * size:
            failures.append("%s: peak memory %.2fx its input > %.1fx" % (name, rss / size,
                                                                         MAX_MEMORY_RATIO))
        return wall

    rows_csv = made(os.path.join(data_dir, "rows200k.csv"), make_rows_csv)
    same = ""
    # The Access database of the same rows: the benchmark's, or made here.
    mdb = os.path.join(ROOT, "bench", "data", "dictionary_large.mdb")
    if not os.path.isfile(mdb):
        mdb = made(os.path.join(data_dir, "dictionary_large.mdb"), make_access)
    if os.path.isfile(mdb):
        access_out = os.path.join(data_dir, "access.xv1")
        subprocess.run([tabulo, "--db", mdb, "--out", access_out], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run([tabulo, "--db", rows_csv, "--out", out], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        identical = open(access_out, "rb").read() == open(out, "rb").read()
        same = "the .xv1 is %s the Access export's" % ("identical to" if identical else "NOT")
        if not identical:
            failures.append("rows200k.csv: its .xv1 differs from dictionary_large.mdb's")
        os.unlink(access_out)
    tabulo_run("rows200k.csv", rows_csv, ROWS, same)
    if xlsx_supported(tabulo):
        # Reported, not guarded: a zip of XML is a fraction of what it holds,
        # and the spreadsheet library keeps the whole document in memory.
        tabulo_run("rows200k.xlsx", made(os.path.join(data_dir, "rows200k.xlsx"), make_rows_xlsx),
                   ROWS, "memory reported, not guarded (compressed input)", guarded=False)
    else:
        notes.append("This Tabulo does not read .xlsx yet: rows200k.xlsx was not measured.")

    if not os.path.exists(WORDLIST):
        notes.append("No %s (package wpolish): the word list was not measured." % WORDLIST)
        return figures, None, failures, notes
    words_csv = made(os.path.join(data_dir, "words.csv"), make_words_csv)
    words_sqlite = made(os.path.join(data_dir, "words.sqlite"), make_words_sqlite)
    count = sum(1 for _ in open(WORDLIST, "rb"))
    tabulo_run("words.sqlite", words_sqlite, count)

    versus = None
    commands = [("words.csv", [tabulo, "--db", words_csv, "--out", out], False)]
    if ensure_locale():
        pipeline = ("LC_ALL=%s sort -t, -k1,1 '%s' | iconv -f UTF-8 -t WINDOWS-1250 > '%s'"
                    % (LOCALE, words_csv, os.path.join(data_dir, "sorted.txt")))
        commands.append(("sort | iconv", pipeline, True))
    else:
        notes.append("No pl_PL.UTF-8 locale (package locales; run as root to generate it): "
                     "the sort baseline was not measured.")
    result = median_runs(runs, commands)
    wall, rss = result["words.csv"]
    size = os.path.getsize(words_csv)
    figures.append(("words.csv", size, count, wall, rss, ""))
    if rss > MAX_MEMORY_RATIO * size:
        failures.append("words.csv: peak memory %.2fx its input > %.1fx" % (rss / size,
                                                                            MAX_MEMORY_RATIO))
    if "sort | iconv" in result:
        s_wall, s_rss = result["sort | iconv"]
        versus = (wall, rss, s_wall, s_rss)
        if wall >= s_wall:
            failures.append("words.csv: Tabulo %.2f s, not faster than sort | iconv %.2f s"
                            % (wall, s_wall))
        os.unlink(os.path.join(data_dir, "sorted.txt"))
    os.unlink(out)
    return figures, versus, failures, notes


# --- report -----------------------------------------------------------------

def section(figures, versus, failures, notes, runs, load):
    mb = 1e6
    lines = ["## Sources", ""]
    lines.append("Measured by `bench/bench_sources.py` on %s, median of %d runs, load average "
                 "before / after %.2f / %.2f%s." % (
                     time.strftime("%Y-%m-%d %H:%M %Z"), runs, load[0], load[1],
                     "; targets missed: " + "; ".join(failures) if failures
                     else "; every target met"))
    lines.append("")
    lines.append("| source | input MB | rows | wall s | rows/s | peak RSS MB | RSS / input | |")
    lines.append("|---|---:|---:|---:|---:|---:|---:|---|")
    for name, size, rows, wall, rss, extra in figures:
        lines.append("| `%s` | %.1f | %d | %.2f | %.0f | %.1f | %.2f | %s |" % (
            name, size / mb, rows, wall, rows / wall, rss / mb, rss / size, extra))
    if versus:
        wall, rss, s_wall, s_rss = versus
        lines += ["", "The word list as CSV, side by side, run for run (same file, same page cache):",
                  "", "| | wall s | peak RSS MB |", "|---|---:|---:|",
                  "| `Tabulo --db words.csv --out words.xv1` | %.2f | %.1f |" % (wall, rss / mb),
                  "| `LC_ALL=pl_PL.UTF-8 sort -t, -k1,1 words.csv \\| iconv -f UTF-8 -t "
                  "WINDOWS-1250` | %.2f | %.1f |" % (s_wall, s_rss / mb),
                  "", "Tabulo takes %.2f of the pipeline's time (%.1fx as fast) and writes the "
                  "packed dictionary, where the pipeline leaves text still to be packed."
                  % (wall / s_wall, s_wall / wall)]
    lines += [""] + notes + ([""] if notes else [])
    lines.append("Data: `rows200k` are the rows of `dictionary_large.mdb` (`bench/gen_access.py`, "
                 "TitleLexon, TextLexon, Title); `words` the %s list, one word a row with an "
                 "empty text (CSV: `TitleLexon,TextLexon`; SQLite: table `Dictionary`). The "
                 "baseline needs the pl_PL.UTF-8 locale (Debian package `locales`; this script "
                 "generates it when it is missing and run as root)." % WORDLIST)
    return lines




def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.environ.get("BENCH_BIN_DIR")
                        or os.path.join(ROOT, "build", "release", "bin"))
    parser.add_argument("--data", default=os.environ.get("BENCH_SOURCES_DATA")
                        or os.path.join(ROOT, "bench", "data", "sources"))
    parser.add_argument("--runs", type=int, default=int(os.environ.get("BENCH_RUNS", "3")))
    parser.add_argument("--print", action="store_true", help="print the section, leave RESULTS.md")
    args = parser.parse_args(argv)
    os.makedirs(args.data, exist_ok=True)
    load_before = os.getloadavg()[0]
    figures, versus, failures, notes = measure(args.bin, args.data, args.runs)
    lines = section(figures, versus, failures, notes, args.runs,
                    (load_before, os.getloadavg()[0]))
    if args.print:
        print("\n".join(lines))
    else:
        bench_util.splice(os.path.join(ROOT, "bench", "RESULTS.md"), lines, "## Sources")
    for f in failures:
        log("TARGET MISSED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
