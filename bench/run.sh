#!/usr/bin/env bash
# Times a release quarlow against `cat ipl.bin rom > image` on the same files, warm cache, an
# existing image replaced each time: ROMs of 1, 64 and 256 MiB and a track of 200 files of 1 MiB
# (against cat of the same files) in a folder of the temporary folder's file system, and, where it
# runs as root, the same but the 64 MiB ROM on an XFS loop mount with reflink. Runs are paired (quarlow and cat, each first in turn, RUNS times) through the same
# shell; each figure is the median over the pairs. Prints one Markdown table, then a second one
# with the peak memory of an image written into a pipe against that of a new file, then a third
# with quarlow-disc writing the raw sectors of a 600 MiB image against cat writing as many bytes,
# both pinned to two cores (taskset -c 0,1; DISC_RUNS pairs, 5 by default). Then the ADPCM
# encoders: the search's time a sample each way; the RMS error through the chip's model, in its
# 12-bit units, of the plain encoder, the search and sox's VOX on a 440 Hz sine at half scale,
# pink noise, a sentence of espeak-ng and a square wave at full scale, at rates 14 and 15
# (ADPCM_GRID=1 adds the search at other widths and look-aheads); and quarlow-adpcm against
# `sox IN -r 16000 -c 1 OUT.vox` on 10 minutes of 44.1 kHz stereo, both pinned to two cores
# (ADPCM_RUNS pairs, 5 by default), with the peak memory of 1 minute and of 10.
# Needs python3 and GNU time, xfsprogs for the XFS rows, sox and espeak-ng for the ADPCM rows:
# apt-get install python3 time xfsprogs sox espeak-ng
# `bash bench/run.sh disc` runs the disc's table alone (and the sectors' times before it),
# `bash bench/run.sh adpcm` the ADPCM tables alone.
# `bash bench/run.sh verify` runs the sectors' times and the check of every sector of a raw track
# of 600 MiB of data against cat reading it, both pinned to two cores (VERIFY_RUNS pairs, 11 by
# default); `all` runs that table too, last.
set -euo pipefail
cd "$(dirname "$0")/.."

for needed in python3 /usr/bin/time; do
    command -v "$needed" >/dev/null || { echo "bench/run.sh needs $needed" >&2; exit 1; }
done
runs=${RUNS:-20}

tables=${1:-all}
case $tables in
all | disc | verify | adpcm) ;;
*) echo "usage: bash bench/run.sh [disc | verify | adpcm]" >&2; exit 2 ;;
esac

cmake --workflow --preset default >/dev/null
tool="$PWD/build/quarlow"
disc_tool="$PWD/build/quarlow-disc"

work=$(mktemp -d)
cleanup() {
    if mountpoint -q "$work/xfs" 2>/dev/null; then umount "$work/xfs"; fi
    rm -rf "$work"
}
trap cleanup EXIT

folders=("$work/plain")
mkdir "$work/plain"
if [ "$tables" = all ] && [ "$(id -u)" = 0 ] && command -v mkfs.xfs >/dev/null; then
    mkdir "$work/xfs"
    truncate -s 2G "$work/xfs.img"
    mkfs.xfs -q -m reflink=1 "$work/xfs.img"
    mount -o loop "$work/xfs.img" "$work/xfs"
    folders+=("$work/xfs")
fi

# One row of the first table: the quarlow command against the cat command in folder, both
# writing image.iso and image.cat.
compare() { # compare FOLDER FS-TYPE WHAT QUARLOW-COMMAND CAT-COMMAND
    python3 - "$1" "$runs" "$2" "$3" "$4" "$5" <<'EOF'
import os, statistics, subprocess, sys, time

folder, runs, fs_type, what = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
commands = {"quarlow": sys.argv[5], "cat": sys.argv[6]}

def run(command):
    """Wall seconds and CPU seconds of one run through sh."""
    started = time.perf_counter()
    child = subprocess.Popen(["sh", "-c", command], cwd=folder)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    if status != 0:
        sys.exit(f"{command} failed")
    return wall, usage.ru_utime + usage.ru_stime

def peak(command):
    """Peak resident MiB of a run, sh included, as GNU time measures it from a small process."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command], cwd=folder,
                          stderr=subprocess.PIPE, text=True, check=True)
    return int(done.stderr.split()[-1]) / 1024

def new_space(command, output):
    """Bytes of disk space a run takes for an image that did not exist before."""
    path = os.path.join(folder, output)
    if os.path.exists(path):
        os.remove(path)
    os.sync()
    before = os.statvfs(folder)
    run(command)
    os.sync()
    after = os.statvfs(folder)
    return (before.f_bfree - after.f_bfree) * before.f_frsize

for name, command in commands.items():  # warm the cache and make the images to replace
    for _ in range(3):
        run(command)
def pair(i):
    """One run of each, in turn first, so that neither always follows the other's writeback."""
    if i % 2 == 0:
        q = run(commands["quarlow"])
        return q, run(commands["cat"])
    c = run(commands["cat"])
    return run(commands["quarlow"]), c

pairs = [pair(i) for i in range(runs)]
median = lambda values: statistics.median(values)
tool_wall = median(q[0] for q, _ in pairs)
cat_wall = median(c[0] for _, c in pairs)
wall_ratio = median(q[0] / c[0] for q, c in pairs)
cpu_ratio = median(q[1] / c[1] if c[1] > 0 else float("nan") for q, c in pairs)
tool_peak = peak(commands["quarlow"])
cat_peak = peak(commands["cat"])
tool_space = round(new_space(commands["quarlow"], "image.iso") / 2**20, 1) + 0.0
cat_space = round(new_space(commands["cat"], "image.cat") / 2**20, 1) + 0.0
print(f"| {fs_type} | {what} | {tool_wall * 1000:.1f} ms | {cat_wall * 1000:.1f} ms "
      f"| {wall_ratio:.2f} | {cpu_ratio:.2f} | {tool_peak:.1f} / {cat_peak:.1f} MiB "
      f"| {tool_space:.1f} / {cat_space:.1f} MiB |")
EOF
}

if [ "$tables" = all ]; then
echo "| file system | ROM | quarlow median | cat median | wall quarlow / cat | CPU quarlow / cat | peak memory quarlow / cat | new disk space quarlow / cat |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for folder in "${folders[@]}"; do
    type=$(findmnt -no FSTYPE -T "$folder")
    sizes="1 64 256"
    [ "$folder" = "$work/xfs" ] && sizes="1 256"
    # Random bytes, with the system card's ID text where the boot loader compares it.
    head -c 4096 /dev/urandom > "$folder/ipl.bin"
    printf 'PC Engine CD-ROM SYSTEM\0Copyright HUDSON SOFT / NEC Home Electronics,Ltd.\0' |
        dd of="$folder/ipl.bin" bs=1 seek=$((0x820)) conv=notrunc status=none
    for mib in $sizes; do
        head -c $((mib << 20)) /dev/urandom > "$folder/rom"
        compare "$folder" "$type" "$mib MiB" \
            "'$tool' rom image.iso 5 4000 4070 0 1 2 3 4 BENCH >/dev/null" \
            "cat ipl.bin rom > image.cat"
    done
    # A track of 200 files of 1 MiB: the first is the ROM, a list adds the others.
    rm -f "$folder/rom" "$folder"/image.*
    mkdir "$folder/files"
    : > "$folder/files.txt"
    for i in $(seq -w 1 200); do
        head -c $((1 << 20)) /dev/urandom > "$folder/files/$i.bin"
        [ "$i" = 001 ] || printf -- '--add=files/%s.bin\n' "$i" >> "$folder/files.txt"
    done
    compare "$folder" "$type" "200 files of 1 MiB" \
        "'$tool' @files.txt files/001.bin image.iso 5 4000 4070 0 1 2 3 4 BENCH >/dev/null" \
        "cat ipl.bin files/*.bin > image.cat"
    rm -rf "$folder/files" "$folder/files.txt" "$folder"/image.*
done

# Into a pipe the image streams: the peak memory stays that of a new file, whatever the ROM.
echo
echo "| ROM | peak memory into a pipe | peak memory into a new file |"
echo "|---:|---:|---:|"
for mib in 1 256; do
    head -c $((mib << 20)) /dev/urandom > "$work/plain/rom"
    piped=$(cd "$work/plain" && /usr/bin/time -f %M sh -c \
        "'$tool' rom /dev/stdout 5 4000 4070 0 1 2 3 4 BENCH 2>/dev/null | cat > /dev/null" 2>&1)
    rm -f "$work/plain/image.iso"
    filed=$(cd "$work/plain" && /usr/bin/time -f %M sh -c \
        "'$tool' rom image.iso 5 4000 4070 0 1 2 3 4 BENCH 2>/dev/null >/dev/null" 2>&1)
    echo "| $mib MiB | $(awk "BEGIN { printf \"%.1f\", $piped / 1024 }") MiB | $(awk "BEGIN { printf \"%.1f\", $filed / 1024 }") MiB |"
done

echo
fi

# The check of every sector of a raw track, as quarlow-info --verify makes it, against cat reading
# the same file (`cat FILE >/dev/null`): a track quarlow-disc writes of 600 MiB of data, from the
# page cache, both pinned to two cores. Runs are paired, each first in turn; the medians of each,
# the median of the ratios of the pairs' wall times and of their CPU times.
verify_row() {
    cmake --build build --target quarlow_track_check >/dev/null
    mkdir "$work/verify"
    head -c $((600 << 20)) /dev/urandom > "$work/verify/game.iso"
    # The image is random bytes, so the tool warns of its boot area: the warnings are not shown.
    (cd "$work/verify" && "$disc_tool" --quiet disc.cue game.iso 2>/dev/null)
    rm "$work/verify/game.iso"
    echo "| track | check median | cat median | wall check / cat | CPU check / cat |"
    echo "|---:|---:|---:|---:|---:|"
    python3 - "$work/verify" "$PWD/build/quarlow_track_check" "${VERIFY_RUNS:-11}" <<'EOF'
import os, statistics, subprocess, sys, time

folder, checker, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
track = os.path.join(folder, "disc (Track 02).bin")
# Track 2's file begins with its pregap, right after track 1.
first = os.path.getsize(os.path.join(folder, "disc (Track 01).bin")) // 2352
count = os.path.getsize(track) // 2352
pin = ["taskset", "-c", "0,1"]
commands = {"check": pin + [checker, track, "0", str(count), str(first)],
            "cat": pin + ["cat", track]}

def run(words):
    """Wall seconds and CPU seconds of one run, its output to /dev/null."""
    started = time.perf_counter()
    child = subprocess.Popen(words, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    if status != 0:
        sys.exit(f"{words} failed: every sector of the track is to be sound")
    return wall, usage.ru_utime + usage.ru_stime

for words in commands.values():  # the file into the page cache, the programs too
    for _ in range(3):
        run(words)
pairs = []
for i in range(runs):
    if i % 2 == 0:
        check = run(commands["check"])
        pairs.append((check, run(commands["cat"])))
    else:
        cat = run(commands["cat"])
        pairs.append((run(commands["check"]), cat))
median = statistics.median
print(f"| {count * 2352 / 2**20:.0f} MiB, {count} sectors "
      f"| {median(c[0] for c, _ in pairs) * 1000:.1f} ms "
      f"| {median(t[0] for _, t in pairs) * 1000:.1f} ms "
      f"| {median(c[0] / t[0] for c, t in pairs):.2f} "
      f"| {median(c[1] / t[1] for c, t in pairs if t[1] > 0):.2f} |")
EOF
}

if [ "$tables" = verify ]; then
    cmake --build build --target quarlow_sector_bench >/dev/null
    build/quarlow_sector_bench
    echo
    verify_row
    exit 0
fi

if [ "$tables" != adpcm ]; then
# The raw sectors of a disc: the encoding is the work.
cmake --build build --target quarlow_sector_bench >/dev/null
build/quarlow_sector_bench
echo
echo "| image | disc | quarlow-disc median | cat median | wall quarlow-disc / cat | peak memory quarlow-disc |"
echo "|---:|---|---:|---:|---:|---:|"
disc_folder="$work/plain"
rm -f "$disc_folder"/rom "$disc_folder"/image.*
head -c $((600 << 20)) /dev/urandom > "$disc_folder/game.iso"
python3 - "$disc_folder" "$disc_tool" "${DISC_RUNS:-5}" <<'EOF'
import os, statistics, subprocess, sys, time

folder, tool, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
pin = ["taskset", "-c", "0,1"]
# The image is random bytes, so the tool warns of its boot area: the warnings are not shown.
subprocess.run(pin + [tool, "disc.cue", "game.iso"], cwd=folder, check=True,
               stderr=subprocess.DEVNULL)
outputs = [name for name in os.listdir(folder) if name.startswith("disc")]
total = sum(os.path.getsize(os.path.join(folder, name)) for name in outputs)
with open(os.path.join(folder, "same.bin"), "wb") as out:
    out.write(os.urandom(1 << 20) * (total >> 20) + os.urandom(total % (1 << 20)))

def run(words, remove):
    """Wall seconds of one run, the files it writes removed first where asked, none dirty."""
    if remove:
        for name in remove:
            if os.path.exists(os.path.join(folder, name)):
                os.remove(os.path.join(folder, name))
    os.sync()
    started = time.perf_counter()
    subprocess.run(pin + words, cwd=folder, check=True, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started

disc = [tool, "disc.cue", "game.iso"]
cat = ["sh", "-c", "cat same.bin > copy.bin"]
for kind, fresh in (("new", True), ("replacing an older one", False)):
    pairs = []
    for i in range(runs):
        first_disc = i % 2 == 0
        d = c = 0.0
        for which in ((0, 1) if first_disc else (1, 0)):
            if which == 0:
                d = run(disc, outputs if fresh else None)
            else:
                c = run(cat, ["copy.bin"] if fresh else None)
        pairs.append((d, c))
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + pin + disc, cwd=folder,
                          stderr=subprocess.PIPE, text=True, check=True)
    peak = int(done.stderr.split()[-1]) / 1024
    print(f"| 600 MiB ({total >> 20} MiB of sectors) | {kind} "
          f"| {statistics.median(d for d, _ in pairs) * 1000:.0f} ms "
          f"| {statistics.median(c for _, c in pairs) * 1000:.0f} ms "
          f"| {statistics.median(d / c for d, c in pairs):.2f} | {peak:.1f} MiB |")
EOF
fi

if [ "$tables" = all ] || [ "$tables" = adpcm ]; then
for needed in sox espeak-ng taskset; do
    command -v "$needed" >/dev/null || { echo "bench/run.sh needs $needed" >&2; exit 1; }
done
cmake --build build --target quarlow_adpcm_bench >/dev/null
adpcm_bench="$PWD/build/quarlow_adpcm_bench"
adpcm_tool="$PWD/build/quarlow-adpcm"
sounds="$work/sounds"
mkdir "$sounds"
"$adpcm_bench" sources "$sounds"
espeak-ng -w "$sounds/speech.wav" "The quick brown fox jumps over the lazy dog, and the console plays every word as it was meant to sound."
echo
"$adpcm_bench" speed
echo
echo "| source | rate | search: width, look-ahead | plain | search | search / plain | sox VOX | VOX / plain | past 0 to 4095: plain / search / VOX |"
echo "|---|---:|---|---:|---:|---:|---:|---:|---:|"
for rate in 14 15; do
    hz=$((32000 / (16 - rate)))
    words=()
    for name in sine pink speech square; do
        # sox dithers with the same random numbers each run (-R), and warns of the square wave it
        # clips.
        sox -R "$sounds/$name.wav" -r "$hz" -c 1 "$sounds/$name-$rate.vox" 2>/dev/null
        words+=("$sounds/$name.wav" "$sounds/$name-$rate.vox")
    done
    "$adpcm_bench" quality "$rate" "${words[@]}"
    if [ "${ADPCM_GRID:-0}" = 1 ]; then
        for width in 8 16 32; do
            for look_ahead in 16 24 32; do
                "$adpcm_bench" quality --width "$width" --look-ahead "$look_ahead" "$rate" \
                    "${words[@]:0:6}"
            done
        done
    fi
done
echo
echo "| sound | quarlow-adpcm median | sox median | wall quarlow-adpcm / sox | peak memory quarlow-adpcm / sox |"
echo "|---|---:|---:|---:|---:|"
sox "$sounds/long.wav" "$sounds/minute.wav" trim 0 60
python3 - "$sounds" "$adpcm_tool" "${ADPCM_RUNS:-5}" <<'EOF'
import os, statistics, subprocess, sys, time

folder, tool, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
pin = ["taskset", "-c", "0,1"]

def run(words):
    """Wall seconds of one run, pinned to two cores."""
    started = time.perf_counter()
    subprocess.run(pin + words, cwd=folder, check=True, stderr=subprocess.DEVNULL)
    return time.perf_counter() - started

def peak(words):
    """Peak resident MiB, as GNU time -v gives it."""
    done = subprocess.run(["/usr/bin/time", "-v"] + pin + words, cwd=folder,
                          stderr=subprocess.PIPE, text=True, check=True)
    line = next(l for l in done.stderr.splitlines() if "Maximum resident set size" in l)
    return int(line.split()[-1]) / 1024

for sound, what in (("minute.wav", "1 minute, 44.1 kHz stereo"),
                    ("long.wav", "10 minutes, 44.1 kHz stereo")):
    tool_words = [tool, "--quiet", sound, "out.adp"]
    sox_words = ["sox", sound, "-r", "16000", "-c", "1", "out.vox"]
    run(tool_words)
    run(sox_words)
    pairs = []
    for i in range(runs):
        if i % 2 == 0:
            t = run(tool_words)
            s = run(sox_words)
        else:
            s = run(sox_words)
            t = run(tool_words)
        pairs.append((t, s))
    print(f"| {what} | {statistics.median(t for t, _ in pairs):.2f} s "
          f"| {statistics.median(s for _, s in pairs):.2f} s "
          f"| {statistics.median(t / s for t, s in pairs):.2f} "
          f"| {peak(tool_words):.1f} / {peak(sox_words):.1f} MiB |")
EOF
fi

if [ "$tables" = all ]; then
    echo
    verify_row
fi
