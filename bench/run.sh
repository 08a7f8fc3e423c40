#!/usr/bin/env bash
# Times a release quarlow against `cat ipl.bin rom > image` for ROMs of 1, 64 and 256 MiB, warm
# cache, and measures the tool's peak memory. Prints one Markdown table.
# Needs hyperfine and GNU time: apt-get install hyperfine time
set -euo pipefail
cd "$(dirname "$0")/.."

for needed in hyperfine /usr/bin/time; do
    command -v "$needed" >/dev/null || { echo "bench/run.sh needs $needed" >&2; exit 1; }
done
runs=${RUNS:-20}

cmake --workflow --preset default >/dev/null
tool="$PWD/build/quarlow"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 4096 /dev/urandom > ipl.bin

median_ms() { # the median column of hyperfine's CSV, row $2, in milliseconds
    awk -F, -v row="$2" 'NR == row + 1 { printf "%.1f", $4 * 1000 }' "$1"
}

echo "| ROM | quarlow median | cat median | quarlow / cat | quarlow peak memory |"
echo "|---:|---:|---:|---:|---:|"
for mib in 1 64 256; do
    head -c $((mib << 20)) /dev/urandom > rom
    # Both commands run through the same shell; hyperfine subtracts its start-up.
    hyperfine --style none --warmup 3 --runs "$runs" --export-csv times.csv \
        "$tool rom image.iso 5 4000 4070 0 1 2 3 4 BENCH" \
        "cat ipl.bin rom > image.cat" >/dev/null
    tool_ms=$(median_ms times.csv 1)
    cat_ms=$(median_ms times.csv 2)
    peak_kib=$(/usr/bin/time -f %M "$tool" rom image.iso 5 4000 4070 0 1 2 3 4 BENCH 2>&1 >/dev/null)
    awk -v mib="$mib" -v t="$tool_ms" -v c="$cat_ms" -v k="$peak_kib" 'BEGIN {
        printf "| %d MiB | %.1f ms | %.1f ms | %.2f | %.1f MiB |\n", mib, t, c, t / c, k / 1024 }'
done
