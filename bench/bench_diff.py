"""The diff entry of the benchmark: `xv2tool diff` on the Polish word list
(polish.xv2, 4.3 M entries) against a copy with 1% of its entries changed
(polish_1pct: a third rewritten, a third removed, a third with a new entry
after it), measured side by side with GNU diff on the two text dictionaries
(.xv0), and on two identical copies. Used by bench.py; run it alone with
BENCH_ONLY=diff bench/run (its section of RESULTS.md is replaced)."""

import os
import shutil
import struct
import subprocess
import sys

from bench_util import key_index, measure, splice

MAX_DIFF_RATIO = 0.5        # xv2tool diff at most half the time of GNU diff on the text files
MAX_IDENTICAL_CPU_S = 0.3   # two identical copies: "milliseconds" of CPU (a loaded machine stretches wall time)
CHANGE_EVERY = 100          # one entry in a hundred is touched


def changed_copy(base, out_base):
    """OUT_BASE.xv1 and .xv0 from BASE.xv1 with every CHANGE_EVERY-th entry
    touched in turn: its text rewritten, the entry removed, or a new entry
    put after it. Deterministic; made only when missing."""
    if os.path.exists(out_base + ".xv1") and os.path.exists(out_base + ".xv0"):
        return out_base
    with open(base + ".xv1", "rb") as f:
        data = f.read()
    b1, b0 = [], []
    at = n = 0
    touched = 0

    def add(title, text):
        b1.append(struct.pack("<I", len(title)) + title + struct.pack("<I", len(text)) + text)
        b0.append(title + b"\r\n" + text + b"\r\n")

    while at + 4 <= len(data):
        (tl,) = struct.unpack_from("<I", data, at)
        title = data[at + 4:at + 4 + tl]
        (xl,) = struct.unpack_from("<I", data, at + 4 + tl)
        text = data[at + 8 + tl:at + 8 + tl + xl]
        at += 8 + tl + xl
        n += 1
        if n % CHANGE_EVERY:
            add(title, text)
            continue
        kind = touched % 3
        touched += 1
        if kind == 0:
            add(title, b"(rewritten) " + text[:150])
        elif kind == 2:
            add(title, text)
            add(b"nowe" + title[:200], b"a new entry")
    with open(out_base + ".xv1", "wb") as f:
        f.write(b"".join(b1))
    with open(out_base + ".xv0", "wb") as f:
        f.write(b"".join(b0))
    return out_base








def summary_line(xv2tool, old, new, cwd):
    out = subprocess.run([xv2tool, "diff", "--summary", "--keys", old, new], cwd=cwd,
                         stdout=subprocess.PIPE, check=False).stdout
    return out.decode().strip()


def run(data_dir, bin_dir, base, runs):
    """Returns (figures, failures). BASE is the large set (polish, or syn4m
    without the word list), BASE.xv1 and BASE.xv0 present."""
    xv2tool = os.path.join(bin_dir, "xv2tool")
    keyindex = os.path.join(bin_dir, "keyindex")
    name = os.path.basename(base)
    changed = changed_copy(base, base + "_1pct")
    old, new = key_index(keyindex, base, data_dir), key_index(keyindex, changed, data_dir)
    copy = os.path.join(data_dir, name + "_copy.xv2")
    if not os.path.exists(copy) or os.path.getsize(copy) != os.path.getsize(old):
        shutil.copyfile(old, copy)
    commands = {
        "GNU diff on the .xv0": ["diff", base + ".xv0", changed + ".xv0"],
        "xv2tool diff": [xv2tool, "diff", old, new],
        "xv2tool diff --summary": [xv2tool, "diff", "--summary", old, new],
        "xv2tool diff --keys": [xv2tool, "diff", "--keys", old, new],
        "xv2tool diff, identical copies": [xv2tool, "diff", old, copy],
    }
    load_before = os.getloadavg()
    m = measure(runs, commands, data_dir, ok=(0, 1))
    sizes = os.path.getsize(old) + os.path.getsize(new)
    figures = dict(name=name, old_bytes=os.path.getsize(old), new_bytes=os.path.getsize(new),
                   xv0_bytes=os.path.getsize(base + ".xv0") + os.path.getsize(changed + ".xv0"),
                   summary=summary_line(xv2tool, old, new, data_dir), m=m,
                   load_before=load_before, load=os.getloadavg(), runs=runs)
    failures = []
    gnu = m["GNU diff on the .xv0"][0]
    for key in ("xv2tool diff", "xv2tool diff --summary"):
        wall, _, rss = m[key]
        if wall > MAX_DIFF_RATIO * gnu:
            failures.append(f"{key} on {name}: {wall:.3f} s > {MAX_DIFF_RATIO:g} x GNU diff ({gnu:.3f} s)")
        if rss > sizes:
            failures.append(f"{key} on {name}: peak RSS {rss} > the two files ({sizes})")
    if m["xv2tool diff, identical copies"][1] > MAX_IDENTICAL_CPU_S:
        failures.append(f"xv2tool diff of identical copies of {name}: CPU "
                        f"{m['xv2tool diff, identical copies'][1]:.3f} s > {MAX_IDENTICAL_CPU_S:g} s")
    return figures, failures


def section(figures, failures=()):
    mb = 1e6
    m = figures["m"]
    gnu = m["GNU diff on the .xv0"][0]
    L = ["## xv2tool diff (two versions of a dictionary)\n",
         f"{figures['name']}.xv2 ({figures['old_bytes'] / mb:.0f} MB) against {figures['name']}_1pct.xv2 "
         f"({figures['new_bytes'] / mb:.0f} MB): one entry in {CHANGE_EVERY} touched, in turn its text "
         "rewritten, removed, or followed by a new entry. `xv2tool diff` prints "
         f"\"{figures['summary']}\" (with --keys). GNU diff runs on the two text dictionaries "
         f"({figures['xv0_bytes'] / mb:.0f} MB together), output to /dev/null like the others; "
         "the runs take turns. Peak RSS counts the pages of the mapped files a run holds at its peak. "
         f"Median of {figures['runs']} runs. Load average (1, 5, 15 min) before "
         f"{', '.join(f'{x:.2f}' for x in figures['load_before'])}, after "
         f"{', '.join(f'{x:.2f}' for x in figures['load'])} (2 cores).\n",
         "| command | wall s | CPU s (user + system) | peak RSS MB | wall / GNU diff |",
         "|---|---:|---:|---:|---:|"]
    for name, (wall, cpu, rss) in m.items():
        L.append(f"| {name} | {wall:.3f} | {cpu:.2f} | {rss / mb:.1f} | {wall / gnu:.2f} |")
    L.append("")
    L.append(f"Targets: `xv2tool diff` (with and without --summary) at most {MAX_DIFF_RATIO:g}x GNU diff, "
             f"peak RSS under the two .xv2 files together "
             f"({(figures['old_bytes'] + figures['new_bytes']) / mb:.0f} MB); identical copies at most "
             f"{MAX_IDENTICAL_CPU_S:g} s of CPU time (every byte of both compared; their wall time is reported). --keys (both tries walked, every listed title read) is reported, "
             "not guarded." + (f" Missed: {'; '.join(failures)}." if failures else " Every target met.") + "\n")
    return L




def large_set(root, data_dir, wordlist):
    """The base of the large set, generated when missing: the Polish word
    list, or syn4m without it."""
    large = os.path.join(data_dir, "polish")
    source = ["wordlist", wordlist]
    if not os.path.exists(wordlist):
        large, source = os.path.join(data_dir, "syn4m"), ["synthetic", "4000000"]
    if not (os.path.exists(large + ".xv1") and os.path.exists(large + ".xv0")):
        gen = os.path.join(root, "bench", "gen_data.py")
        subprocess.run([sys.executable, gen] + source + [large], check=True)
    return large


def measure_and_write(root, data_dir, bin_dir, runs, wordlist, log):
    """The entry, its section of RESULTS.md replaced; returns the failures.
    bench.py calls it after writing RESULTS.md (and alone for BENCH_ONLY=diff)."""
    figures, failures = run(data_dir, bin_dir, large_set(root, data_dir, wordlist), runs)
    lines = section(figures, failures)
    splice(os.path.join(root, "bench", "RESULTS.md"), lines, "## xv2tool diff")
    log("\n".join(lines))
    return failures


def main():
    """bench_diff.py DATA_DIR BIN_DIR BASE: the entry alone, on BASE, printed."""
    data_dir, bin_dir, base = sys.argv[1:4]
    figures, failures = run(data_dir, bin_dir, base, int(os.environ.get("BENCH_RUNS", "5")))
    print("\n".join(section(figures, failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
