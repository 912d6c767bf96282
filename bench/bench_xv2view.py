"""xv2view's figures for bench.py: the first view of a large key index file,
the key presses on it, the memory beyond the mapping, and the in-memory
build of a packed dictionary against keyindex --no-sync. The measuring is
done by two probes in the build's bin folder (xv2view/bench/):
xv2view_window_probe runs the program's own window on Qt's offscreen
platform, xv2view_build_probe runs the window's in-memory build without Qt."""

import json
import os
import statistics
import subprocess
import time

import bench_util

OPEN_MAX_S = 0.3             # openFile() to the phone painted, the polish .xv2
PRESS_MAX_MS = 10.0          # median key press: list looked up and window painted
ANON_MAX_BYTES = 100_000_000  # memory beyond the mapping, peak, checks included
BUILD_MAX_RATIO = 1.2        # in-memory build of syn1m.xv1 / keyindex --no-sync
TEXT_BUILD_MAX_RATIO = 1.0   # in-memory build of polish.xv0 / (linepack + keyindex --no-sync)
TEXT_BUILD_MAX_MEMORY = 2.0  # its peak memory / the size of the key index it builds

VIEW_SET = "polish"          # the 4.3 M-entry word list (syn4m without wpolish)
BUILD_SET = "syn1m"


def probe(argv, cwd, run_once):
    """One run of a probe: its JSON line and the process's Run."""
    out = os.path.join(cwd, "xv2view_probe.out")
    with open(out, "wb") as f:
        r = run_once(argv, cwd=cwd, stdout=f,
                     env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    with open(out) as f:
        figures = json.loads(f.read().strip().splitlines()[-1])
    os.unlink(out)
    return figures, r


class SampledRun:
    """Wall time and peak memory of one run, the memory sampled every 5 ms as
    the process's anonymous memory plus the pages of its memory files
    (memfd: the in-memory build's files hold no other pages)."""

    def __init__(self, argv, cwd):
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL)
        self.rss = 0
        while proc.poll() is None:
            self.rss = max(self.rss, process_memory(proc.pid))
            time.sleep(0.005)
        self.wall = time.perf_counter() - start
        if proc.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode})")


def process_memory(pid):
    try:
        anon = 0
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    anon = int(line.split()[1]) * 1024
        files, seen = 0, set()
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}").startswith("/memfd:"):
                    st = os.stat(f"/proc/{pid}/fd/{fd}")
                    if st.st_ino not in seen:
                        seen.add(st.st_ino)
                        files += st.st_blocks * 512
            except OSError:
                pass
        return anon + files
    except OSError:
        return 0


def measure_text_build(bin_dir, data_dir, base, runs, run_once, measure):
    """The in-memory build of BASE.xv0 against linepack --no-sync of it plus
    keyindex --no-sync of linepack's output, taking turns."""
    build_probe = os.path.join(bin_dir, "xv2view_build_probe")
    linepack = os.path.join(bin_dir, "linepack")
    keyindex = os.path.join(bin_dir, "keyindex")
    work = os.path.join(data_dir, "textbuild")  # keyindex's base name: textbuild.xv1 / .xv2
    outputs = [work + ".xv1", work + ".xv2"]

    def clean(*paths):
        for p in paths:
            if os.path.exists(p):
                os.unlink(p)

    def fresh(output, argv):  # no previous output for the program to replace
        clean(output)
        return run_once(argv, cwd=data_dir)

    # Each round: the build, then linepack, then keyindex on linepack's output.
    m = measure(runs, {
        "build": lambda: SampledRun([build_probe, base + ".xv0"], data_dir),
        "linepack_nosync": lambda: fresh(outputs[0], [linepack, "--no-sync", base + ".xv0", outputs[0]]),
        "keyindex_nosync": lambda: fresh(outputs[1], [keyindex, "--no-sync", "BENCH", work]),
    })
    index_bytes = os.path.getsize(outputs[1])
    clean(*outputs)
    return dict(text_set=os.path.basename(base), text_bytes=os.path.getsize(base + ".xv0"),
                text_build=m["build"][0], text_build_all=m["build"][2], text_build_memory=m["build"][1],
                text_linepack=m["linepack_nosync"][0], text_keyindex=m["keyindex_nosync"][0],
                text_index_bytes=index_bytes)


def measure_xv2view(bin_dir, data_dir, sets, runs, run_once, measure, log, targets=None):
    """Returns (figures, failures); figures is None when a set or a program is missing.
    The guarded figures of the text build go to `targets` (bench.Targets) when
    given, else among the failures."""
    window_probe = os.path.join(bin_dir, "xv2view_window_probe")
    build_probe = os.path.join(bin_dir, "xv2view_build_probe")
    keyindex = os.path.join(bin_dir, "keyindex")
    bases = {name: base for name, base, _ in sets}
    view_name = VIEW_SET if VIEW_SET in bases else ("syn4m" if "syn4m" in bases else None)
    if not os.path.exists(window_probe) or not os.path.exists(build_probe) or view_name is None or BUILD_SET not in bases:
        log("xv2view skipped: its probes or the data sets missing")
        return None, []
    xv2 = bases[view_name] + ".xv2"
    if not os.path.exists(xv2):
        subprocess.run([keyindex, "--no-sync", "BENCH", bases[view_name]], cwd=data_dir,
                       stdout=subprocess.DEVNULL, check=True)
    with open(xv2, "rb") as f:
        records = int.from_bytes(f.read(28)[24:28], "little")

    # First view: the process (Qt's start included) and the open itself.
    opens = []

    def first_view():
        figures, r = probe([window_probe, "first-view", xv2], data_dir, run_once)
        opens.append(figures["open_s"])
        return r
    fv = measure(runs, {"first_view": first_view})["first_view"]

    # Key presses and memory, while the checks and statistics run beside them.
    keys = [probe([window_probe, "keys", xv2], data_dir, run_once)[0] for _ in range(max(3, runs // 2))]

    # The in-memory build against keyindex --no-sync, taking turns.
    base = bases[BUILD_SET]
    b = measure(runs, {
        "build": lambda: probe([build_probe, base + ".xv1"], data_dir, run_once)[1],
        "keyindex_nosync": lambda: run_once([keyindex, "--no-sync", "BENCH", base], cwd=data_dir),
    })
    # One more build, untimed, compared byte for byte with keyindex's file
    # under the label the window gives it (the file name).
    subprocess.run([keyindex, "--no-sync", BUILD_SET, base], cwd=data_dir, stdout=subprocess.DEVNULL,
                   check=True)
    compared = subprocess.run([build_probe, base + ".xv1", base + ".xv2"], cwd=data_dir,
                              capture_output=True, text=True)
    same = compared.returncode == 0 and json.loads(compared.stdout.strip())["same"]

    figures = dict(
        view_set=view_name, view_records=records, view_bytes=os.path.getsize(xv2),
        open_s=statistics.median(opens), opens=opens, first_view_wall=fv[0], first_view_all=fv[2],
        first_view_rss=fv[1],
        press_median=statistics.median(k["press_ms_median"] for k in keys),
        press_p99=max(k["press_ms_p99"] for k in keys),
        lookup_median=statistics.median(k["lookup_ms_median"] for k in keys),
        checks_s=statistics.median(k["checks_s"] for k in keys),
        anon_at_view=max(k["anon_at_view_bytes"] for k in keys),
        anon_peak=max(k["anon_peak_bytes"] for k in keys),
        presses=keys[0]["presses"],
        build_set=BUILD_SET, build_wall=b["build"][0], build_all=b["build"][2], build_rss=b["build"][1],
        keyindex_wall=b["keyindex_nosync"][0], keyindex_all=b["keyindex_nosync"][2],
        same=same)
    text_base = bases.get(VIEW_SET)
    if text_base and os.path.exists(text_base + ".xv0"):
        log(f"xv2view: in-memory build of {VIEW_SET}.xv0")
        figures.update(measure_text_build(bin_dir, data_dir, text_base, runs, run_once, measure))
    failures = []
    if "text_build" in figures:
        x = figures
        time_ratio = x["text_build"] / (x["text_linepack"] + x["text_keyindex"])
        memory_ratio = x["text_build_memory"] / x["text_index_bytes"]
        checks = [(f"xv2view in-memory build of {x['text_set']}.xv0 / (linepack + keyindex --no-sync)",
                   time_ratio, TEXT_BUILD_MAX_RATIO),
                  (f"xv2view in-memory build of {x['text_set']}.xv0: peak memory / key index size",
                   memory_ratio, TEXT_BUILD_MAX_MEMORY)]
        for what, value, limit in checks:
            if targets is not None:
                targets.at_most(what, value, limit)
            elif value > limit:
                failures.append(f"{what}: {value:.2f}x > {limit:g}x")
    if figures["open_s"] > OPEN_MAX_S:
        failures.append(f"xv2view: first view of {view_name}.xv2 {figures['open_s']:.3f} s > {OPEN_MAX_S} s")
    if figures["press_median"] > PRESS_MAX_MS:
        failures.append(f"xv2view: a key press takes {figures['press_median']:.1f} ms > {PRESS_MAX_MS} ms")
    if figures["anon_peak"] > ANON_MAX_BYTES:
        failures.append(f"xv2view: memory beyond the mapping {figures['anon_peak']} > {ANON_MAX_BYTES} bytes")
    ratio = figures["build_wall"] / figures["keyindex_wall"]
    if ratio > BUILD_MAX_RATIO:
        failures.append(f"xv2view: in-memory build of {BUILD_SET} {ratio:.2f}x keyindex --no-sync "
                        f"> {BUILD_MAX_RATIO}x")
    if not same:
        failures.append(f"xv2view: the in-memory build of {BUILD_SET} differs from keyindex's file")
    return figures, failures


def section(x):
    """The RESULTS.md section (lines) for the figures of measure_xv2view()."""
    mb = 1e6
    L = ["## xv2view (the phone on the desktop)\n"]
    if x is None:
        L.append("Skipped: the probes (the window's needs Qt 6 Widgets) or the data sets are missing.\n")
        return L
    L.append("| figure | value | target |")
    L.append("|---|---:|---:|")
    L.append(f"| first view of {x['view_set']}.xv2 ({x['view_records']:,} entries, "
             f"{x['view_bytes'] / mb:.0f} MB): openFile() to the phone painted, s | "
             f"{x['open_s']:.3f} | ≤ {OPEN_MAX_S} |")
    L.append(f"| the same, whole process (Qt's start included), s | {x['first_view_wall']:.3f} | |")
    L.append(f"| key press ({x['presses']} presses: list looked up and window painted), median ms | "
             f"{x['press_median']:.2f} | ≤ {PRESS_MAX_MS:g} |")
    L.append(f"| key press, 99th percentile ms (worst of the runs) | {x['press_p99']:.2f} | |")
    L.append(f"| the lookup alone, median ms | {x['lookup_median']:.3f} | |")
    L.append(f"| memory beyond the mapping at the first view, MB | {x['anon_at_view'] / mb:.1f} | |")
    L.append(f"| memory beyond the mapping, peak (checks and statistics included), MB | "
             f"{x['anon_peak'] / mb:.1f} | ≤ {ANON_MAX_BYTES / mb:.0f} |")
    L.append(f"| checks and statistics of the whole file (off the window's thread), s | "
             f"{x['checks_s']:.2f} | |")
    L.append(f"| in-memory build of {x['build_set']}.xv1, s | {x['build_wall']:.3f} | |")
    L.append(f"| keyindex --no-sync on the same file, s | {x['keyindex_wall']:.3f} | |")
    L.append(f"| ratio | {x['build_wall'] / x['keyindex_wall']:.2f} | ≤ {BUILD_MAX_RATIO} |")
    if "text_build" in x:
        mb = 1e6
        both = x["text_linepack"] + x["text_keyindex"]
        L.append(f"| in-memory build of {x['text_set']}.xv0 ({x['text_bytes'] / mb:.0f} MB of text), s | "
                 f"{x['text_build']:.3f} | |")
        L.append(f"| linepack --no-sync + keyindex --no-sync on the same text, s | "
                 f"{x['text_linepack']:.3f} + {x['text_keyindex']:.3f} | |")
        L.append(f"| ratio | {x['text_build'] / both:.2f} | ≤ {TEXT_BUILD_MAX_RATIO:g} |")
        L.append(f"| peak memory of the text build (anonymous + memory files), MB | "
                 f"{x['text_build_memory'] / mb:.0f} | |")
        L.append(f"| ... over the key index's size ({x['text_index_bytes'] / mb:.0f} MB) | "
                 f"{x['text_build_memory'] / x['text_index_bytes']:.2f} | < {TEXT_BUILD_MAX_MEMORY:g} |")
    L.append("")
    L.append("The window is xv2view's own (MainWindow) on Qt's offscreen platform, driven by "
             "`xv2view_window_probe`. The key presses type the keys of 60 titles spread over the file, "
             "one press at a time, while the checks and statistics of the whole file run on their "
             "thread beside them (as when a user types at once); the file is in the page cache. "
             "Memory beyond the mapping is the process's RssAnon, sampled every 2 ms. The build "
             "is the one the window runs for a .xv1 (keyindex's conversion over memory files), "
             "run by `xv2view_build_probe` without Qt (which the window has loaded before); "
             "its runs and keyindex's take turns, and one more build is checked to equal keyindex's "
             "file byte for byte. The text build is the window's for a .xv0 (linepack's packer "
             "feeding keyindex's conversion through a pipe, all in memory), its memory sampled every "
             "5 ms as the process's anonymous memory plus the pages of its memory files.\n")
    L.append(f"Runs: first view {', '.join(f'{s:.3f}' for s in x['opens'])}; "
             f"process {', '.join(f'{s:.3f}' for s in x['first_view_all'])}; "
             f"build {', '.join(f'{s:.3f}' for s in x['build_all'])}; "
             f"keyindex --no-sync {', '.join(f'{s:.3f}' for s in x['keyindex_all'])}"
             + (f"; text build {', '.join(f'{s:.3f}' for s in x['text_build_all'])}"
                if "text_build" in x else "") + "\n")
    return L



def splice(results_path, lines):
    """Puts the section into RESULTS.md in place of the old one."""
    bench_util.splice(results_path, lines, "## xv2view")
