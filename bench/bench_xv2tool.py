"""The xv2tool entry of the benchmark: a lookup and info on the large key
index file (the Polish word list, or the largest synthetic set without it),
and verify on one collision chain of 200,000 entries. Used by bench.py; run
it alone with BENCH_ONLY=xv2tool bench/run."""

import os
import subprocess
import sys

from bench_util import key_index, measure

LOOKUP_MAX_S = 0.05            # one exact lookup on the large file, start to end
LOOKUP_MAX_RSS = 16 * 2**20    # peak RSS of that lookup (the program plus the pages it reads)
VERIFY_CHAIN_MAX_S = 1.0       # verify on a file whose 200,000 entries share one digit string
INFO_MAX_CAT_RATIO = 2.0       # info on the large file / cat of it to /dev/null (warm)
CHAIN_ENTRIES = 200_000
LOOKUP_KEYS = ["5639", "72", "2222222"]  # Łódź and its neighbours, a short and a long sequence




def chain_set(root, data_dir):
    base = os.path.join(data_dir, "chain200k")
    if not os.path.exists(base + ".xv1"):
        gen = os.path.join(root, "bench", "gen_data.py")
        subprocess.run([sys.executable, gen, "chain", str(CHAIN_ENTRIES), base], check=True)
    return base






def run(root, data_dir, bin_dir, large_base, runs, targets=None):
    """Returns (figures, failures); the guarded ratio goes to `targets`
    (bench.Targets) when given, else among the failures."""
    xv2tool = os.path.join(bin_dir, "xv2tool")
    keyindex = os.path.join(bin_dir, "keyindex")
    large = key_index(keyindex, large_base, data_dir)
    chain = key_index(keyindex, chain_set(root, data_dir), data_dir)
    commands = {f"lookup {k}": [xv2tool, "lookup", large, k] for k in LOOKUP_KEYS}
    commands["info"] = [xv2tool, "info", large]
    commands["cat"] = ["cat", large]
    commands["verify chain"] = [xv2tool, "verify", chain]
    m = measure(max(runs, 7), commands, data_dir)
    figures = dict(large=os.path.basename(large), large_bytes=os.path.getsize(large),
                   chain_bytes=os.path.getsize(chain), m=m)
    failures = []
    for k in LOOKUP_KEYS:
        wall, _, rss = m[f"lookup {k}"]
        if wall > LOOKUP_MAX_S:
            failures.append(f"xv2tool lookup {k} on {figures['large']}: {wall:.3f} s > {LOOKUP_MAX_S} s")
        if rss > LOOKUP_MAX_RSS:
            failures.append(f"xv2tool lookup {k} on {figures['large']}: peak RSS {rss} > {LOOKUP_MAX_RSS}")
    info_ratio = m["info"][0] / m["cat"][0]
    figures["info_ratio"] = info_ratio
    if targets is not None:
        targets.at_most(f"xv2tool info on {figures['large']} / cat of it", info_ratio, INFO_MAX_CAT_RATIO)
    elif info_ratio > INFO_MAX_CAT_RATIO:
        failures.append(f"xv2tool info on {figures['large']}: {info_ratio:.2f}x cat > {INFO_MAX_CAT_RATIO}x")
    if m["verify chain"][0] > VERIFY_CHAIN_MAX_S:
        failures.append(f"xv2tool verify on a {CHAIN_ENTRIES:,}-entry chain: "
                        f"{m['verify chain'][0]:.3f} s > {VERIFY_CHAIN_MAX_S} s")
    return figures, failures


def markdown(figures):
    mb = 1e6
    m = figures["m"]
    L = ["## xv2tool (reading .xv2)\n",
         f"On {figures['large']} ({figures['large_bytes'] / mb:.0f} MB): an exact lookup of each key "
         "sequence, info (which reads every title) and `cat` of the file to /dev/null "
         "(warm: the file in the page cache); on chain200k.xv2 "
         f"({figures['chain_bytes'] / mb:.1f} MB, {CHAIN_ENTRIES:,} entries with one digit string, "
         "5% of them dropped duplicates): verify. Wall time includes starting the program; "
         "peak RSS counts the pages of the mapped file that a command read.\n",
         "| command | wall s | CPU s (user + system) | peak RSS MB |", "|---|---:|---:|---:|"]
    for name, (wall, cpu, rss) in m.items():
        L.append(f"| {name} | {wall:.3f} | {cpu:.2f} | {rss / mb:.1f} |")
    L.append("")
    L.append(f"info takes {figures['info_ratio']:.2f}x the time of cat. "
             f"Targets: info at most {INFO_MAX_CAT_RATIO:g}x cat; a lookup at most "
             f"{LOOKUP_MAX_S * 1000:.0f} ms and "
             f"{LOOKUP_MAX_RSS / 2**20:.0f} MiB of peak RSS; verify on the chain at most "
             f"{VERIFY_CHAIN_MAX_S:g} s.\n")
    return L
