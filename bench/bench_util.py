"""What the benchmark entries share: timing a command with its CPU time and
peak RSS, taking turns between commands, the key index of a set, and
putting an entry's section into RESULTS.md."""

import os
import statistics
import subprocess
import time


def key_index(keyindex, base, data_dir):
    """BASE.xv2 made from BASE.xv1 (kept between runs; made when missing or older)."""
    xv2 = base + ".xv2"
    if not os.path.exists(xv2) or os.path.getmtime(xv2) < os.path.getmtime(base + ".xv1"):
        subprocess.run([keyindex, "--no-sync", "BENCH", base], cwd=data_dir,
                       stdout=subprocess.DEVNULL, check=True)
    return xv2


def timed(argv, cwd, ok=(0,)):
    """Wall time, CPU time (user + system) and peak RSS of one run, its stdout
    discarded; an exit status outside `ok` is an error."""
    rss_file = "/tmp/bench-rss.%d" % os.getpid()
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%U %S %M", "-o", rss_file] + argv, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    if proc.returncode not in ok:
        raise RuntimeError(f"{' '.join(argv)} failed ({proc.returncode}): {proc.stderr.decode()[:500]}")
    with open(rss_file) as f:
        user, system, rss_kb = f.read().split()[-3:]
    os.remove(rss_file)
    return wall, float(user) + float(system), int(rss_kb) * 1024


def measure(runs, commands, cwd, ok=(0,)):
    """name -> (median wall, median CPU, max peak RSS); the commands take turns."""
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            results[name].append(timed(argv, cwd, ok))
    return {name: (statistics.median(r[0] for r in rs), statistics.median(r[1] for r in rs),
                   max(r[2] for r in rs)) for name, rs in results.items()}


def splice(results_path, lines, heading):
    """Puts a section (its first line `heading`) into RESULTS.md in place of
    the old one, or before "## Scaling", or at the end."""
    text = open(results_path).read() if os.path.exists(results_path) else "# Benchmark results\n"
    new = "\n".join(lines).rstrip("\n") + "\n"
    start = text.find(heading)
    if start >= 0:
        end = text.find("\n## ", start + 1)
        text = text[:start] + new + (text[end:] if end >= 0 else "")
    else:
        at = text.find("## Scaling")
        text = text[:at] + new + "\n" + text[at:] if at >= 0 else text.rstrip("\n") + "\n\n" + new
    with open(results_path, "w") as f:
        f.write(text)
