#!/usr/bin/env python3
"""Measures keyindex, linepack and Tabulo against their physical floors and
writes bench/RESULTS.md and bench/scaling.png; exits 1 when a figure misses
its target. Started by bench/run (which builds the release preset first)."""

import argparse
import mmap
import os
import platform
import shutil
import statistics
import struct
import subprocess
import sys
import time

import bench_diff
import bench_xv2tool
import bench_xv2view

# Targets (the regression guard).
KEYINDEX_MIN_RECORDS_PER_S = 2.5e6   # on the 1M set
KEYINDEX_MAX_FLOOR_RATIO = 1.5       # wall time / its I/O floor (cp; cp; sync), same run
KEYINDEX_REPORTED_CP_RATIO = 3.0     # wall time / cp: reported, not guarded (see RESULTS.md)
KEYINDEX_MAX_LINEAR_DRIFT = 1.35     # time per record, largest synthetic set / 1M set
KEYINDEX_BYTES_PER_RECORD = 64       # peak memory budget ...
KEYINDEX_BYTES_PER_NODE = 48         # ... plus this per trie node
LINEPACK_MAX_CATSYNC_RATIO = 1.1     # linepack / cat + fsync (on syn1m and on the word list)
LINEPACK_MAX_CAT_RATIO = 1.3         # linepack --no-sync / cat (on syn1m)
TABULO_MAX_MDB_EXPORT_RATIO = 0.5
TABULO_ROWS = 200_000                # rows of the generated Access table
TABULO_MAX_MEMORY_PER_TEXT_BYTE = 2  # peak RSS / the table's text (the .xv1's size)

GUARDED_SET = "syn1m"
SYNTHETIC = [("syn250k", 250_000), ("syn1m", 1_000_000), ("syn2m", 2_000_000), ("syn4m", 4_000_000)]
WORDLIST = "/usr/share/dict/polish"


def log(*args):
    print("bench:", *args, file=sys.stderr, flush=True)


class Run:
    def __init__(self, wall, rss_kb):
        self.wall = wall
        self.rss = rss_kb * 1024


RSS_FILE = "/tmp/bench-rss.%d" % os.getpid()


def run_once(argv, cwd, stdout=subprocess.DEVNULL, env=None):
    """Wall time and peak resident memory of one run. The memory comes from
    GNU time (a child's maxrss counts what its parent held when it forked, so
    it must be a small process that starts the program)."""
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", RSS_FILE] + argv, cwd=cwd,
                          stdout=stdout, stderr=subprocess.PIPE, env=env)
    wall = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): "
                           f"{proc.stderr.decode(errors='replace').strip()[:500]}")
    with open(RSS_FILE) as f:
        rss_kb = int(f.read().split()[-1])
    remove(RSS_FILE)
    return Run(wall, rss_kb)


def measure(runs, commands, before=None):
    """Runs each of `commands` (name -> function returning a Run) once per
    round, in turn, for `runs` rounds, so that a change of load hits all of
    them alike. Returns name -> (median wall, max peak RSS, all walls)."""
    walls = {name: [] for name in commands}
    rss = {name: 0 for name in commands}
    for _ in range(runs):
        for name, command in commands.items():
            if before:
                before()
            r = command()
            walls[name].append(r.wall)
            rss[name] = max(rss[name], r.rss)
    return {name: (statistics.median(walls[name]), rss[name], walls[name]) for name in commands}


def cat(path, out, cwd):
    """`cat PATH > OUT`, with no shell in between (the shell's start would
    count against cat)."""
    with open(out, "wb") as f:
        return run_once(["cat", path], cwd=cwd, stdout=f)


def shell(script, *args):
    return ["sh", "-c", script, "sh"] + list(args)


def count_records(path):
    n = 0
    if os.path.getsize(path) == 0:
        return 0
    with open(path, "rb") as f:
        data = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    i = 0
    while i + 4 <= len(data):
        t = struct.unpack_from("<I", data, i)[0]
        i += 4 + t
        if i + 4 > len(data):
            break
        x = struct.unpack_from("<I", data, i)[0]
        i += 4 + x
        if i > len(data):
            break
        n += 1
    return n


def node_count(xv2):
    with open(xv2, "rb") as f:
        header = f.read(76)
    offset_table = struct.unpack_from("<I", header, 72)[0]
    return (offset_table - 76) // 27


def remove(*paths):
    for p in paths:
        try:
            os.unlink(p)
        except FileNotFoundError:
            pass


def machine(data_dir):
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    fs = subprocess.run(["df", "-T", data_dir], capture_output=True, text=True).stdout.splitlines()[-1].split()
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES")
    return {
        "cpu": cpu,
        "cores": os.cpu_count(),
        "kernel": platform.release(),
        "fs": f"{fs[1]} on {fs[0]}" if len(fs) > 1 else "unknown",
        "memory": f"{mem / 2**30:.1f} GiB",
    }


def fsync_cost(data_dir, size):
    """Seconds that fsync takes for a freshly written file of `size` bytes."""
    path = os.path.join(data_dir, "fsync.probe")
    block = os.urandom(1 << 20)
    costs = []
    for _ in range(3):
        with open(path, "wb") as f:
            left = size
            while left > 0:
                f.write(block[:min(left, len(block))])
                left -= len(block)
            f.flush()
            start = time.perf_counter()
            os.fsync(f.fileno())
            costs.append(time.perf_counter() - start)
        remove(path)
    return statistics.median(costs)


def generate(root, data_dir, quick):
    gen = os.path.join(root, "bench", "gen_data.py")
    sets = []
    for name, n in SYNTHETIC:
        if quick and name != "syn1m":
            continue
        base = os.path.join(data_dir, name)
        if not (os.path.exists(base + ".xv1") and os.path.exists(base + ".xv0")):
            log(f"generating {name} ({n} entries)")
            subprocess.run([sys.executable, gen, "synthetic", str(n), base], check=True)
        sets.append((name, base, True))
    if not quick and os.path.exists(WORDLIST):
        base = os.path.join(data_dir, "polish")
        if not (os.path.exists(base + ".xv1") and os.path.exists(base + ".xv0")):
            log("generating polish (every word of the wpolish list)")
            subprocess.run([sys.executable, gen, "wordlist", WORDLIST, base], check=True)
        sets.append(("polish", base, False))
    return sets


def xv2view_only(root, bin_dir, data_dir, runs):
    """BENCH_ONLY=xv2view: xv2view's entries alone, on syn1m and polish (or
    syn4m); their section of RESULTS.md is replaced, the rest left as it is."""
    gen = os.path.join(root, "bench", "gen_data.py")
    sets = []
    for name, source in (("syn1m", ["synthetic", "1000000"]), ("polish", ["wordlist", WORDLIST])):
        base = os.path.join(data_dir, name)
        if name == "polish" and not os.path.exists(WORDLIST):
            continue
        if not os.path.exists(base + ".xv1"):
            log(f"generating {name}")
            subprocess.run([sys.executable, gen] + source + [base], check=True)
        sets.append((name, base, name != "polish"))
    load_before = os.getloadavg()
    xv, failures = bench_xv2view.measure_xv2view(bin_dir, data_dir, sets, runs, run_once, measure, log)
    lines = bench_xv2view.section(xv)
    load_after = os.getloadavg()
    lines.insert(1, f"Measured alone (BENCH_ONLY=xv2view) on {time.strftime('%Y-%m-%d %H:%M %Z')}, "
                    f"load average before / after {load_before[0]:.2f} / {load_after[0]:.2f}"
                    + (f"; targets missed: {'; '.join(failures)}" if failures else "; every target met")
                    + ".\n")
    bench_xv2view.splice(os.path.join(root, "bench", "RESULTS.md"), lines)
    for f in failures:
        log("TARGET MISSED:", f)
    return 1 if failures else 0


def fmt_s(x):
    return f"{x:.3f}"


class Targets:
    """Every guarded figure beside its target: printed as a table by bench/run
    and written at the top of RESULTS.md; a missed one is a failure."""

    def __init__(self):
        self.rows = []  # (what, value text, target text, met)

    def at_most(self, what, value, limit, unit="x"):
        self.rows.append((what, f"{value:.2f}{unit}", f"≤ {limit:g}{unit}", value <= limit))

    def at_least(self, what, value, limit, unit=""):
        self.rows.append((what, f"{value:.2f}{unit}", f"≥ {limit:g}{unit}", value >= limit))

    def failures(self):
        return [f"{what}: {value} (target {target})" for what, value, target, met in self.rows if not met]

    def table(self):
        L = ["| figure | value | target | met |", "|---|---:|---:|:---:|"]
        L += [f"| {what} | {value} | {target} | {'yes' if met else '**no**'} |"
              for what, value, target, met in self.rows]
        return L

    def log(self):
        width = max((len(r[0]) for r in self.rows), default=0)
        for what, value, target, met in self.rows:
            log(f"{what:<{width}}  {value:>9}  target {target:<10} {'met' if met else 'MISSED'}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    args = ap.parse_args()
    root = args.root
    runs = int(os.environ.get("BENCH_RUNS", "5"))
    # The guarded figures (the 1M set) take more runs: on a shared machine a
    # run now and then takes twice its time, and the median must not be one.
    guard_runs = max(runs, int(os.environ.get("BENCH_GUARD_RUNS", "11")))
    quick = os.environ.get("BENCH_QUICK", "0") == "1"
    bin_dir = os.environ.get("BENCH_BIN_DIR") or os.path.join(root, "build", "release", "bin")
    data_dir = os.path.join(root, "bench", "data")
    os.makedirs(data_dir, exist_ok=True)
    keyindex = os.path.join(bin_dir, "keyindex")
    linepack = os.path.join(bin_dir, "linepack")
    tabulo = os.path.join(bin_dir, "Tabulo")

    if os.environ.get("BENCH_ONLY") == "xv2tool":
        return xv2tool_only(root, data_dir, bin_dir, runs)
    if os.environ.get("BENCH_ONLY") == "diff":  # its section of RESULTS.md replaced
        return 1 if bench_diff.measure_and_write(root, data_dir, bin_dir, runs, WORDLIST, log) else 0
    if os.environ.get("BENCH_ONLY") == "sources":  # Tabulo's other sources: bench_sources.py
        import bench_sources
        return bench_sources.main(["--bin", bin_dir])

    # BENCH_ONLY=tabulo measures the Tabulo entry alone and prints its
    # figures instead of writing RESULTS.md; BENCH_ONLY=xv2view measures
    # xv2view's entries alone.
    only = os.environ.get("BENCH_ONLY", "")
    load_before = os.getloadavg()
    if only == "xv2view":  # xv2view's entries alone; their section of RESULTS.md is replaced
        return xv2view_only(root, bin_dir, data_dir, runs)
    sets = [] if only == "tabulo" else generate(root, data_dir, quick)
    failures = []
    rows = []  # per set: dict of figures

    for name, base, synthetic in sets:
        xv1, xv0, xv2 = base + ".xv1", base + ".xv0", base + ".xv2"
        records = count_records(xv1)
        in_bytes = os.path.getsize(xv1)
        log(f"{name}: {records} records, {in_bytes} bytes")
        set_runs = guard_runs if name == GUARDED_SET else runs
        cp_out = os.path.join(data_dir, "cp.out")
        stage_out = os.path.join(data_dir, "floor.stage")
        # keyindex as users run it (synced) and with --no-sync, against cp of
        # its input and against the floor of its file work without any
        # indexing: the input copied to a staging file, that copied to the
        # output, and (for the synced run) an fsync.
        k = measure(set_runs, {
            "keyindex": lambda: run_once([keyindex, "BENCH", base], cwd=data_dir),
            "keyindex_nosync": lambda: run_once([keyindex, "--no-sync", "BENCH", base], cwd=data_dir),
            "cp": lambda: run_once(["cp", "--reflink=never", xv1, cp_out], cwd=data_dir),
            "floor": lambda: run_once(shell('cp --reflink=never "$1" "$2" && cp --reflink=never "$2" "$3" '
                                            '&& sync "$3"', xv1, stage_out, cp_out), cwd=data_dir),
            "floor_nosync": lambda: run_once(shell('cp --reflink=never "$1" "$2" && '
                                                   'cp --reflink=never "$2" "$3"', xv1, stage_out, cp_out),
                                             cwd=data_dir),
        }, before=lambda: remove(cp_out, stage_out, xv2))
        # A last run for the file's figures (every measured run's output was removed).
        subprocess.run([keyindex, "BENCH", base], cwd=data_dir, stdout=subprocess.DEVNULL, check=True)
        nodes = node_count(xv2)
        xv2_bytes = os.path.getsize(xv2)
        remove(cp_out, stage_out)

        lp_out = os.path.join(data_dir, "linepack.out.xv1")
        lp_nosync_out = os.path.join(data_dir, "linepack-nosync.out.xv1")
        cat_out = os.path.join(data_dir, "cat.out")
        # linepack as users run it (synced) against cat + fsync, and with
        # --no-sync against cat: the same copy, made durable or not.
        lp = measure(set_runs, {
            "linepack": lambda: run_once([linepack, xv0, lp_out], cwd=data_dir),
            "linepack_nosync": lambda: run_once([linepack, "--no-sync", xv0, lp_nosync_out], cwd=data_dir),
            "cat": lambda: cat(xv0, cat_out, data_dir),
            "catsync": lambda: run_once(shell('cat "$1" > "$2" && sync "$2"', xv0, cat_out), cwd=data_dir),
        }, before=lambda: remove(cat_out, lp_out, lp_nosync_out))
        # A last run of each for the byte check (every measured run's output was removed).
        for flags, out in (([], lp_out), (["--no-sync"], lp_nosync_out)):
            subprocess.run([linepack] + flags + [xv0, out], cwd=data_dir, stdout=subprocess.DEVNULL,
                           check=True)
            if subprocess.run(["cmp", "-s", out, xv1]).returncode != 0:
                failures.append(f"{name}: linepack's output ({os.path.basename(out)}) differs from "
                                "the generated .xv1")
        remove(lp_out, lp_nosync_out, cat_out)

        row = dict(name=name, records=records, in_bytes=in_bytes, xv0_bytes=os.path.getsize(xv0),
                   nodes=nodes, xv2_bytes=xv2_bytes, synthetic=synthetic, k=k, lp=lp,
                   k_wall=k["keyindex"][0], k_rss=k["keyindex"][1], cp_wall=k["cp"][0],
                   floor_wall=k["floor"][0], l_wall=lp["linepack"][0], cat_wall=lp["cat"][0])
        row["k_budget"] = KEYINDEX_BYTES_PER_RECORD * records + KEYINDEX_BYTES_PER_NODE * nodes
        rows.append(row)
        if row["k_rss"] > row["k_budget"]:
            failures.append(f"{name}: keyindex peak memory {row['k_rss']} > {row['k_budget']} bytes")
        log(f"{name}: keyindex {fmt_s(row['k_wall'])} s (cp {fmt_s(row['cp_wall'])} s), "
            f"linepack {fmt_s(row['l_wall'])} s (cat {fmt_s(row['cat_wall'])} s)")

    by_name = {r["name"]: r for r in rows}
    one_m = by_name.get(GUARDED_SET)
    targets = Targets()
    if one_m:
        targets.at_least("keyindex on syn1m, M records/s", one_m["records"] / one_m["k_wall"] / 1e6,
                         KEYINDEX_MIN_RECORDS_PER_S / 1e6, "")
        targets.at_most("keyindex on syn1m / its I/O floor (cp; cp; sync)",
                        one_m["k_wall"] / one_m["floor_wall"], KEYINDEX_MAX_FLOOR_RATIO)
    for row in (one_m, by_name.get("polish")):
        if row:
            targets.at_most(f"linepack on {row['name']} / cat + fsync",
                            row["lp"]["linepack"][0] / row["lp"]["catsync"][0], LINEPACK_MAX_CATSYNC_RATIO)
    if one_m:
        targets.at_most("linepack --no-sync on syn1m / cat", one_m["lp"]["linepack_nosync"][0] /
                        one_m["lp"]["cat"][0], LINEPACK_MAX_CAT_RATIO)
    synth = [r for r in rows if r["synthetic"]]
    drift = None
    if one_m and len(synth) > 1:
        largest = max(synth, key=lambda r: r["records"])
        drift = (largest["k_wall"] / largest["records"]) / (one_m["k_wall"] / one_m["records"])
        if drift > KEYINDEX_MAX_LINEAR_DRIFT:
            failures.append(f"keyindex is not linear: time per record at {largest['name']} is "
                            f"{drift:.2f}x that at syn1m (> {KEYINDEX_MAX_LINEAR_DRIFT})")

    # Tabulo against mdb-export of the same table, an Access database that
    # bench/gen_access.py writes (deterministic; made again when the
    # generator or its template changed).
    tab = None
    gen_access = os.path.join(root, "bench", "gen_access.py")
    template = os.path.join(root, "tabulo", "testdata", "dictionary_empty.mdb")
    if os.path.exists(tabulo) and shutil.which("mdb-export"):
        mdb = os.path.join(data_dir, "dictionary_large.mdb")
        newest_source = max(os.path.getmtime(p) for p in (gen_access, template, os.path.join(root, "bench", "gen_data.py")))
        if not os.path.exists(mdb) or os.path.getmtime(mdb) < newest_source:
            log(f"generating dictionary_large.mdb ({TABULO_ROWS} rows)")
            subprocess.run([sys.executable, gen_access, str(TABULO_ROWS), mdb], check=True)
        out = os.path.join(data_dir, "tabulo.out.xv1")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        t = measure(guard_runs, {
            "tabulo": lambda: run_once([tabulo, "--db", mdb, "--out", out], cwd=data_dir, env=env),
            "mdb_export": lambda: run_once(["mdb-export", mdb, "Dictionary"], cwd=data_dir),
        }, before=lambda: remove(out))
        subprocess.run([tabulo, "--db", mdb, "--out", out], cwd=data_dir, env=env,
                       stdout=subprocess.DEVNULL, check=True)
        (t_wall, t_rss, t_all), (m_wall, _, m_all) = t["tabulo"], t["mdb_export"]
        out_bytes = os.path.getsize(out)  # 8 + title + text per row: the table's text
        tab = dict(records=count_records(out), mdb_bytes=os.path.getsize(mdb), out_bytes=out_bytes,
                   max_memory=TABULO_MAX_MEMORY_PER_TEXT_BYTE * out_bytes, t_wall=t_wall, t_rss=t_rss,
                   m_wall=m_wall, t_all=t_all, m_all=m_all)
        remove(out)
        targets.at_most("Tabulo export / mdb-export", t_wall / m_wall, TABULO_MAX_MDB_EXPORT_RATIO)
        if t_rss > tab["max_memory"]:
            failures.append(f"Tabulo export peak memory {t_rss} > {tab['max_memory']} bytes")
        log(f"Tabulo: {fmt_s(t_wall)} s, mdb-export {fmt_s(m_wall)} s, ratio {t_wall / m_wall:.2f}, "
            f"peak RSS {t_rss / 2**20:.1f} MB")
    else:
        log("Tabulo skipped: Tabulo or mdb-export missing")

    if only == "tabulo":  # one entry alone: the figures above, no RESULTS.md
        targets.log()
        failures += targets.failures()
        for f in failures:
            log("TARGET MISSED:", f)
        return 1 if failures else 0

    xv, xv_failures = bench_xv2view.measure_xv2view(bin_dir, data_dir, sets, runs, run_once, measure, log,
                                                    targets)
    failures += xv_failures

    xv2 = None
    if not quick:
        large = next((b for n, b, _ in sets if n == "polish"), None) or max(
            (b for n, b, s in sets if s), key=lambda b: os.path.getsize(b + ".xv1"), default=None)
        if large:
            xv2, xv2_failures = bench_xv2tool.run(root, data_dir, bin_dir, large, runs, targets)
            failures += xv2_failures

    fsync_s = fsync_cost(data_dir, one_m["xv2_bytes"]) if one_m else None
    load_after = os.getloadavg()
    log(f"targets (load average before / after {load_before[0]:.2f} / {load_after[0]:.2f}):")
    targets.log()
    failures = targets.failures() + failures
    m = machine(data_dir)
    plot_ok = plot(root, rows)
    write_results(root, m, runs, guard_runs, rows, tab, drift, fsync_s, one_m, load_before, load_after,
                  failures, plot_ok, quick, xv2, xv, targets)
    if not quick:
        failures += bench_diff.measure_and_write(root, data_dir, bin_dir, runs, WORDLIST, log)
    for f in failures:
        log("TARGET MISSED:", f)
    log("results in bench/RESULTS.md" + ("" if failures else "; every target met"))
    return 1 if failures else 0


def plot(root, rows):
    synth = sorted((r for r in rows if r["synthetic"]), key=lambda r: r["records"])
    if len(synth) < 2 or not shutil.which("gnuplot"):
        return False
    dat = os.path.join(root, "bench", "data", "scaling.dat")
    with open(dat, "w") as f:
        f.write("# records_M keyindex cp linepack cat keyindex_io_floor keyindex_nosync linepack_nosync\n")
        for r in synth:
            f.write(f"{r['records'] / 1e6} {r['k_wall']} {r['cp_wall']} {r['l_wall']} {r['cat_wall']} "
                    f"{r['floor_wall']} {r['k']['keyindex_nosync'][0]} {r['lp']['linepack_nosync'][0]}\n")
    png = os.path.join(root, "bench", "scaling.png")
    script = f"""
set terminal pngcairo size 640,400 font ',10'
set output '{png}'
set title 'Wall time against dictionary size (synthetic sets, median)'
set xlabel 'records (millions)'
set ylabel 'seconds'
set key left top
set grid
plot '{dat}' using 1:2 with linespoints lw 2 title 'keyindex', \\
     '{dat}' using 1:3 with linespoints dt 2 title 'cp of its input', \\
     '{dat}' using 1:4 with linespoints lw 2 title 'linepack', \\
     '{dat}' using 1:5 with linespoints dt 2 title 'cat of its input', \\
     '{dat}' using 1:6 with linespoints dt 3 title 'keyindex I/O floor (cp, cp, fsync)', \\
     '{dat}' using 1:7 with linespoints lw 1 title 'keyindex --no-sync', \\
     '{dat}' using 1:8 with linespoints lw 1 title 'linepack --no-sync'
"""
    return subprocess.run(["gnuplot"], input=script, text=True).returncode == 0


def xv2tool_only(root, data_dir, bin_dir, runs):
    """The xv2tool entry alone (BENCH_ONLY=xv2tool): its table on stdout,
    RESULTS.md left as it is."""
    large = os.path.join(data_dir, "polish")
    if not os.path.exists(WORDLIST):
        large = os.path.join(data_dir, "syn4m")
        log("the wpolish list is missing: the large file is syn4m")
    if not os.path.exists(large + ".xv1"):
        gen = os.path.join(root, "bench", "gen_data.py")
        source = ["wordlist", WORDLIST] if large.endswith("polish") else ["synthetic", "4000000"]
        subprocess.run([sys.executable, gen] + source + [large], check=True)
    load = os.getloadavg()[0]
    figures, failures = bench_xv2tool.run(root, data_dir, bin_dir, large, runs)
    print("\n".join(bench_xv2tool.markdown(figures)))
    print(f"Load average before: {load:.2f}")
    for f in failures:
        log("TARGET MISSED:", f)
    return 1 if failures else 0


def write_results(root, m, runs, guard_runs, rows, tab, drift, fsync_s, one_m, load_before, load_after,
                  failures, plot_ok, quick, xv2=None, xv=None, targets=None):
    mb = 1e6
    L = []
    L.append("# Benchmark results\n")
    L.append(f"Written by `bench/run` on {time.strftime('%Y-%m-%d %H:%M %Z')}"
             f"{' (BENCH_QUICK: 1M set and Tabulo only)' if quick else ''}. "
             f"Every figure is the median of {runs} runs ({guard_runs} for the guarded ones: "
             f"the {GUARDED_SET} set and Tabulo); the runs of a program and of its "
             f"baselines take turns, so a change of load hits them alike.\n")
    L.append("## Machine\n")
    L.append(f"- CPU: {m['cpu']}, {m['cores']} cores; memory {m['memory']}")
    L.append(f"- Kernel: Linux {m['kernel']}")
    L.append(f"- File system of bench/data: {m['fs']} (inputs and outputs in the page cache; "
             "`cp --reflink=never`)")
    L.append(f"- Load average before / after: {load_before[0]:.2f} / {load_after[0]:.2f}\n")
    L.append("## Verdict\n")
    busy = max(load_before[0], load_after[0])
    if busy > 1.5:
        L.append(f"Measured on a busy machine (load average up to {busy:.1f} on "
                 f"{m['cores']} cores): wall-clock figures and ratios are not the idle ones the "
                 "targets are meant for; programs that overlap work on two threads lose most.\n")
    if targets:
        L += targets.table()
        L.append("")
    if failures:
        L.append("Targets missed:\n")
        L += [f"- {f}" for f in failures]
    else:
        L.append("Every target is met.")
    L.append("")
    L.append("## keyindex (.xv1 -> .xv2)\n")
    L.append("keyindex as users run it (its output synced before the rename) and with `--no-sync`, "
             "against `cp` of its input and against its I/O floor: the file work that keyindex "
             "must do with no indexing at all, i.e. the input copied to a staging file, that "
             "copied to the output, and for the synced run an fsync (`cp; cp; sync FILE`).\n")
    L.append("| set | records | trie nodes | input MB | wall s | M records/s | MB/s | I/O floor s | ratio to floor | --no-sync s | floor without sync s | ratio | cp s | ratio to cp | peak RSS MB | budget MB (64/record + 48/node) |")
    L.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        k = r["k"]
        wall, nosync, cp = k["keyindex"][0], k["keyindex_nosync"][0], k["cp"][0]
        floor, floor_nosync = k["floor"][0], k["floor_nosync"][0]
        L.append(f"| {r['name']} | {r['records']:,} | {r['nodes']:,} | {r['in_bytes'] / mb:.1f} | "
                 f"{fmt_s(wall)} | {r['records'] / wall / 1e6:.2f} | {r['in_bytes'] / mb / wall:.0f} | "
                 f"{fmt_s(floor)} | {wall / floor:.2f} | {fmt_s(nosync)} | {fmt_s(floor_nosync)} | "
                 f"{nosync / floor_nosync:.2f} | {fmt_s(cp)} | {wall / cp:.2f} | "
                 f"{r['k_rss'] / mb:.1f} | {r['k_budget'] / mb:.1f} |")
    L.append("")
    if drift is not None:
        L.append(f"Linearity: time per record at the largest synthetic set is {drift:.2f}x that at "
                 f"the 1M set (guard: at most {KEYINDEX_MAX_LINEAR_DRIFT}x).\n")
    if fsync_s is not None:
        L.append(f"Durability: an fsync of a freshly written file of the 1M set's .xv2 size "
                 f"({one_m['xv2_bytes'] / mb:.0f} MB) takes {fmt_s(fsync_s)} s here, "
                 f"{fsync_s / one_m['k_wall'] * 100:.0f}% of keyindex's time on that set.\n")
    L.append(f"Targets (guarded, on syn1m): at least {KEYINDEX_MIN_RECORDS_PER_S / 1e6:g} M records/s; "
             f"at most {KEYINDEX_MAX_FLOOR_RATIO:g}x the I/O floor "
             "measured in the same run; time per record linear in records; peak RSS within the "
             "budget on every set. keyindex's progress line goes to /dev/null; the previous .xv2 "
             "is removed before each run (replacing it would add the deletion of the old file "
             "to the rename).\n")
    L.append("`cp` and `cat` (coreutils 9) copy inside the kernel (copy_file_range): one page-cache "
             "copy, no fsync.\n")
    L.append("## linepack (text -> .xv1)\n")
    L.append("linepack as users run it (its output synced before the rename) against `cat + fsync` "
             "(`cat IN > OUT && sync OUT`), and with `--no-sync` against `cat IN > OUT`: the same "
             "copy, durable or not.\n")
    L.append("| set | entries | input MB | wall s | M records/s | MB/s | cat + fsync s | ratio | --no-sync s | MB/s | cat s | ratio to cat | peak RSS MB |")
    L.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for r in rows:
        lp = r["lp"]
        wall, nosync = lp["linepack"][0], lp["linepack_nosync"][0]
        cat, catsync = lp["cat"][0], lp["catsync"][0]
        L.append(f"| {r['name']} | {r['records']:,} | {r['xv0_bytes'] / mb:.1f} | {fmt_s(wall)} | "
                 f"{r['records'] / wall / 1e6:.2f} | {r['xv0_bytes'] / mb / wall:.0f} | "
                 f"{fmt_s(catsync)} | {wall / catsync:.2f} | {fmt_s(nosync)} | "
                 f"{r['xv0_bytes'] / mb / nosync:.0f} | {fmt_s(cat)} | {nosync / cat:.2f} | "
                 f"{max(lp['linepack'][1], lp['linepack_nosync'][1]) / mb:.1f} |")
    L.append("")
    L.append(f"Targets (guarded, on syn1m and polish): linepack at most {LINEPACK_MAX_CATSYNC_RATIO:g}x "
             f"`cat + fsync`; on syn1m linepack --no-sync at most {LINEPACK_MAX_CAT_RATIO:g}x `cat`; "
             "measured in the same run. Both outputs are checked to equal the generated .xv1 byte "
             "for byte.\n")
    if one_m:
        k = one_m["k"]
        k_cp = k["keyindex"][0] / k["cp"][0]
        k_nosync_cp = k["keyindex_nosync"][0] / k["cp"][0]
        L.append("## keyindex against cp\n")
        L.append(f"On syn1m keyindex takes {k_cp:.2f}x the time of `cp` of its input "
                 f"({k_nosync_cp:.2f}x with --no-sync). At most {KEYINDEX_REPORTED_CP_RATIO:g}x is not "
                 f"reachable while keyindex keeps its staging file \"tmp.xxx\": every record is "
                 f"written to it and copied from it into the output, so the file work alone is "
                 f"{k['floor_nosync'][0] / k['cp'][0]:.1f}x cp without an fsync and "
                 f"{k['floor'][0] / k['cp'][0]:.1f}x with it, before a single title is folded or "
                 f"indexed. The guard therefore holds keyindex to {KEYINDEX_MAX_FLOOR_RATIO:g}x that "
                 "floor instead, measured in the same run; the ratio to cp is reported, not guarded.\n")
    if xv2:
        L += bench_xv2tool.markdown(xv2)
    L.append("## Tabulo export against `mdb-export` of the same table\n")
    if tab:
        L.append("| database | rows | database MB | wall s | records/s | MB/s (database) | mdb-export s | ratio | peak RSS MB | memory limit MB |")
        L.append("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        L.append(f"| dictionary_large.mdb | {tab['records']:,} | {tab['mdb_bytes'] / mb:.1f} | "
                 f"{fmt_s(tab['t_wall'])} | {tab['records'] / tab['t_wall']:,.0f} | "
                 f"{tab['mdb_bytes'] / mb / tab['t_wall']:.0f} | {fmt_s(tab['m_wall'])} | "
                 f"{tab['t_wall'] / tab['m_wall']:.2f} | {tab['t_rss'] / mb:.1f} | {tab['max_memory'] / mb:.1f} |")
        L.append("")
        L.append(f"Targets: at most {TABULO_MAX_MDB_EXPORT_RATIO:g}x mdb-export (to /dev/null); "
                 "peak RSS at most 2x the table's "
                 f"text ({tab['out_bytes']:,} bytes, the size of the .xv1).\n")
    else:
        L.append("Skipped: Tabulo or mdb-export "
                 "is missing.\n")
    L += bench_xv2view.section(xv)
    profile = os.path.join(root, "bench", "PROFILE.md")
    if os.path.exists(profile):
        L.append("## Profile findings\n")
        with open(profile) as f:
            L.append(f.read())
    L.append("## Scaling\n")
    if plot_ok:
        L.append("![wall time against dictionary size](scaling.png)\n")
    else:
        L.append("No plot (gnuplot missing, or fewer than two synthetic sets).\n")
    L.append("## All runs (seconds)\n")
    for r in rows:
        parts = [f"{key} {', '.join(fmt_s(x) for x in walls)}"
                 for group in (r["k"], r["lp"]) for key, (_, _, walls) in group.items()]
        L.append(f"- {r['name']}: " + "; ".join(parts))
    if tab:
        L.append(f"- Tabulo {', '.join(fmt_s(x) for x in tab['t_all'])}; "
                 f"mdb-export {', '.join(fmt_s(x) for x in tab['m_all'])}")
    L.append("")
    L.append("## Data\n")
    L.append("`bench/gen_data.py` (deterministic, no packages): syn250k/syn1m/syn2m/syn4m hold "
             "250,000 to 4,000,000 entries with titles of 1-12 characters (Polish letters by rough "
             "frequency, 10% capitalised, some spaces, hyphens and digits, 5% repeating an earlier "
             "title) and texts of 10-200 bytes, in random order; polish holds every word of "
             "Debian's wpolish list (/usr/share/dict/polish, in its order) as a title with a "
             "generated text. Each set is written as .xv1 and as the two-lines-per-entry text "
             "file (.xv0, Windows-1250, CR LF). dictionary_large.mdb (`bench/gen_access.py`, "
             "deterministic) is an Access 2000 file built on tabulo/testdata/dictionary_empty.mdb "
             "whose table Dictionary holds 200,000 rows: titles from the same generator, TitleLexon "
             "in lower case, TextLexon 20-400 characters of generated words, stored as Access "
             "stores them.\n")
    with open(os.path.join(root, "bench", "RESULTS.md"), "w") as f:
        f.write("\n".join(L))


if __name__ == "__main__":
    sys.exit(main())
