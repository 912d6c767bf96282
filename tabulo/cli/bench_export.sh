#!/bin/sh
# Benchmark: Tabulo's export of the 200,000-row dictionary against mdb-export
# of the same table to /dev/null; wall time, CPU time and peak memory.
#   tabulo/cli/bench_export.sh BUILD_DIR [dictionary_large.mdb.gz]
set -eu
build=${1:?usage: bench_export.sh BUILD_DIR [dictionary_large.mdb.gz]}
here=$(cd "$(dirname "$0")" && pwd)
gz=${2:-$here/../../../shared/fixtures/access/dictionary_large.mdb.gz}
[ -f "$gz" ] || { echo "bench_export.sh: $gz not found" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gunzip -c "$gz" > "$work/dictionary_large.mdb"
fmt='%e s wall, %U s user, %S s sys, %M KB peak'
for i in 1 2 3; do
  /usr/bin/time -f "mdb-export: $fmt" mdb-export "$work/dictionary_large.mdb" Dictionary > /dev/null
  /usr/bin/time -f "Tabulo:     $fmt" "$build/bin/Tabulo" --db "$work/dictionary_large.mdb" \
    --out "$work/large.xv1" > /dev/null
done
ls -l "$work/large.xv1"
