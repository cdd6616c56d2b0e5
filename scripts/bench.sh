#!/bin/sh
# Builds the benchmarks, builds the ten-year shop book once, runs every benchmark on it and
# prints the table of the speed goals twice: once on all the machine's cores, once on two of
# them (taskset -c 0,1, as on a two-core shop PC). Each table has a line with the machine's
# load average while it ran and the number of goals met; the last line sums up both.
#
# Usage: sh scripts/bench.sh [book-folder]
#   book-folder (default build/bench/book) holds the ten-year book (data.info, about 460 MB).
#   A folder that already holds one is reused: only the first run spends the few minutes of
#   building it. The start-up benchmark keeps its own two books (one ending today, one empty)
#   in <book-folder>/startup/. The benchmarks that save write to a copy of the book.
#   TQB_BENCH_TABLES=all or TQB_BENCH_TABLES=two runs one table alone.
#
# Each goal is one line on a benchmark's output (bench/book/BenchRow.h):
#   BENCHROW|measure|ours|reference|ratio|goal|met
# ours and reference are the median (p50) and 95th percentile (p95) of runs in which the two
# sides take turns; a ratio is always of the medians; a time goal is on ours' p95. Every
# reference is plain SQL giving the same rows, which is checked before the timing (a row
# whose rows differ is not met).
#
# The goals hold at a load of up to 2 from other work; the load column of a table says what
# it was (the benchmark itself adds about 1). On a busier machine the times say little: run
# again when the machine is quiet. The whole output of each benchmark stays in
# build/bench/logs/<table>/<name>.log.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/bench"
book="${1:-$build/book}"
mkdir -p "$book" || exit 1
book=$(cd "$book" && pwd)

launcher=""
if command -v ccache >/dev/null 2>&1; then
    launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQB_SANITIZE=OFF \
    -DTQB_BUILD_TESTS=OFF -DTQB_BUILD_BENCH=ON $launcher >/dev/null || exit 1
cmake --build "$build" -j4 >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log"
    echo "bench: the build failed (whole log: $build/build.log)" >&2
    exit 1
}

logs="$build/logs"
mkdir -p "$logs"
tables="${TQB_BENCH_TABLES:-both}"

# run <dir> <prefix> <name> <goals|nogoals> <arguments...>: one benchmark, its rows added to
# <dir>/rows.txt; prefix (such as "taskset -c 0,1") runs before it.
run() {
    dir=$1
    prefix=$2
    name=$3
    kind=$4
    shift 4
    exe=$(find "$build/bench" -type f -name "$name" -perm -u+x | head -n 1)
    if [ -z "$exe" ]; then
        echo "BENCHROW|$name: not built|-|-|-|runs|no" >>"$dir/rows.txt"
        return
    fi
    printf '  %s ... ' "$name" >&2
    start=$(date +%s)
    # shellcheck disable=SC2086
    $prefix "$exe" "$@" >"$dir/$name.log" 2>&1
    rc=$?
    printf 'exit %d, %d s, load %s\n' "$rc" "$(($(date +%s) - start))" \
        "$(cut -d' ' -f1 /proc/loadavg 2>/dev/null)" >&2
    found=$(grep -c '^BENCHROW|' "$dir/$name.log")
    grep '^BENCHROW|' "$dir/$name.log" >>"$dir/rows.txt"
    if [ "$kind" = goals ] && [ "$found" -eq 0 ]; then
        echo "BENCHROW|$name: no figures (exit $rc; $dir/$name.log)|-|-|-|its goals|no" >>"$dir/rows.txt"
    elif [ "$rc" -ne 0 ]; then
        echo "BENCHROW|$name ended with exit $rc ($dir/$name.log)|-|-|-|runs to its end|no" >>"$dir/rows.txt"
    fi
}

# The book is built before any table, so that no table times the machine while it builds.
if [ ! -s "$book/data.info" ]; then
    echo "building the ten-year book in $book (a few minutes, once) ..." >&2
    mkdir -p "$logs/build-book"
    "$(find "$build/bench" -type f -name bench_book -perm -u+x | head -n 1)" "$book" \
        >"$logs/build-book/bench_book.log" 2>&1 || {
        tail -n 20 "$logs/build-book/bench_book.log"
        echo "bench: the book could not be built" >&2
        exit 1
    }
fi

# table <label> <prefix>: every benchmark, the load average sampled every 5 s meanwhile.
table() {
    label=$1
    prefix=$2
    dir="$logs/$label"
    mkdir -p "$dir"
    : >"$dir/rows.txt"
    : >"$dir/load.txt"
    echo "table: $label${prefix:+ ($prefix)}" >&2
    (
        while :; do
            cut -d' ' -f1 /proc/loadavg >>"$dir/load.txt" 2>/dev/null
            sleep 5
        done
    ) &
    sampler=$!
    run "$dir" "$prefix" bench_book goals "$book"
    run "$dir" "$prefix" bench_entrypage goals "$book"
    run "$dir" "$prefix" bench_recordlist goals "$book"
    run "$dir" "$prefix" bench_stockstat goals "$book"
    run "$dir" "$prefix" bench_salesrank goals "$book"
    run "$dir" "$prefix" bench_report goals "$book"
    run "$dir" "$prefix" bench_settings goals 20000 9
    run "$dir" "$prefix" bench_startup goals "$book/startup" 9
    run "$dir" "$prefix" bench_yearsums goals "$book"
    run "$dir" "$prefix" bench_grid_fill nogoals
    run "$dir" "$prefix" bench_entryrow nogoals
    # A benchmark added later runs too, with the book's folder as its argument; its BENCHROW
    # lines join the table.
    known=" bench_book bench_entrypage bench_recordlist bench_stockstat bench_salesrank \
bench_report bench_settings bench_startup bench_yearsums bench_grid_fill bench_entryrow "
    for exe in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort); do
        name=$(basename "$exe")
        case "$known" in
            *" $name "*) ;;
            *) run "$dir" "$prefix" "$name" nogoals "$book" ;;
        esac
    done
    kill "$sampler" 2>/dev/null
    wait "$sampler" 2>/dev/null
    cut -d' ' -f1 /proc/loadavg >>"$dir/load.txt" 2>/dev/null
}

# show_table <label> <title>: the table of <label> with its load and the goals met.
show_table() {
    dir="$logs/$1"
    load=$(awk '{ n++; s += $1; if (n == 1 || $1 < lo) lo = $1; if ($1 > hi) hi = $1 }
        END { if (n) printf "mean %.1f, min %.1f, max %.1f (%d samples)", s / n, lo, hi, n;
              else printf "unknown" }' "$dir/load.txt")
    echo
    echo "== $2"
    echo "   load average (1 min) while it ran: $load"
    awk -F'|' -v load="$(awk '{ n++; s += $1 } END { if (n) printf "%.1f", s / n; else printf "-" }' "$dir/load.txt")" '
        { n++; for (i = 2; i <= 7; i++) { cell[n, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
        END {
            split("measure|ours|reference|ratio|goal|met", head, "|")
            for (i = 2; i <= 7; i++) if (length(head[i - 1]) > w[i]) w[i] = length(head[i - 1])
            line = ""
            for (i = 2; i <= 7; i++) line = line sprintf("%-" w[i] "s%s", head[i - 1], i < 7 ? " | " : "")
            print line
            line = ""
            for (i = 2; i <= 7; i++) { dash = sprintf("%" w[i] "s", ""); gsub(/ /, "-", dash); line = line dash (i < 7 ? "-+-" : "") }
            print line
            met = 0
            for (r = 1; r <= n; r++) {
                line = ""
                for (i = 2; i <= 7; i++) line = line sprintf("%-" w[i] "s%s", cell[r, i], i < 7 ? " | " : "")
                print line
                if (cell[r, 7] == "yes") met++
            }
            printf "%d of %d goals met (load average %s)\n", met, n, load
        }' "$dir/rows.txt"
}

cores=$(nproc 2>/dev/null || echo "?")
if [ "$tables" != two ]; then
    table all ""
fi
two=""
if [ "$tables" != all ]; then
    if command -v taskset >/dev/null 2>&1 && taskset -c 0,1 true 2>/dev/null; then
        two="taskset -c 0,1"
        table two "$two"
    else
        echo "bench: taskset -c 0,1 is not available here; the two-core table is left out" >&2
    fi
fi

[ "$tables" != two ] && show_table all "all $cores cores"
[ -n "$two" ] && show_table two "two cores ($two)"
echo
met=0
total=0
for t in all two; do
    [ -s "$logs/$t/rows.txt" ] || continue
    [ "$t" = all ] && [ "$tables" = two ] && continue
    [ "$t" = two ] && [ -z "$two" ] && continue
    m=$(grep -c '|yes$' "$logs/$t/rows.txt")
    n=$(wc -l <"$logs/$t/rows.txt")
    met=$((met + m))
    total=$((total + n))
done
echo "$met of $total goals met in all"
