#!/bin/sh
# Builds the benchmarks, builds the ten-year shop book once, runs every benchmark on it and
# prints one table of the speed goals: measure | ours | reference | ratio | goal | met. Its
# last line says how many goals are met.
#
# Usage: sh scripts/bench.sh [book-folder]
#   book-folder (default build/bench/book) holds the ten-year book (data.info, about 460 MB).
#   A folder that already holds one is reused: only the first run spends the few minutes of
#   building it. The start-up benchmark keeps its own two books (one ending today, one empty)
#   in <book-folder>/startup/. The benchmarks that save write to a copy of the book.
#
# Each goal is one line on a benchmark's output (bench/book/BenchRow.h):
#   BENCHROW|measure|ours|reference|ratio|goal|met
# The whole output of each benchmark stays in build/bench/logs/<name>.log. A benchmark with
# goals that ends without such a line, or with an error, adds a row that is not met.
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
rows="$logs/rows.txt"
: >"$rows"

# run <name> <goals|nogoals> <arguments...>
run() {
    name=$1
    kind=$2
    shift 2
    exe=$(find "$build/bench" -type f -name "$name" -perm -u+x | head -n 1)
    if [ -z "$exe" ]; then
        echo "BENCHROW|$name: not built|-|-|-|runs|no" >>"$rows"
        return
    fi
    printf '%s ... ' "$name" >&2
    start=$(date +%s)
    "$exe" "$@" >"$logs/$name.log" 2>&1
    rc=$?
    printf 'exit %d, %d s\n' "$rc" "$(($(date +%s) - start))" >&2
    found=$(grep -c '^BENCHROW|' "$logs/$name.log")
    grep '^BENCHROW|' "$logs/$name.log" >>"$rows"
    if [ "$kind" = goals ] && [ "$found" -eq 0 ]; then
        echo "BENCHROW|$name: no figures (exit $rc; logs/$name.log)|-|-|-|its goals|no" >>"$rows"
    elif [ "$rc" -ne 0 ]; then
        echo "BENCHROW|$name ended with exit $rc (logs/$name.log)|-|-|-|runs to its end|no" >>"$rows"
    fi
}

# The first builds the book when the folder has none yet.
run bench_book goals "$book"
run bench_entrypage goals "$book"
run bench_recordlist goals "$book"
run bench_stockstat goals "$book"
run bench_salesrank goals "$book"
run bench_report goals "$book"
run bench_settings goals 20000 9
run bench_startup goals "$book/startup" 9
run bench_grid_fill nogoals
run bench_entryrow nogoals
# A benchmark added later runs too, with the book's folder as its argument; its BENCHROW lines
# join the table.
known=" bench_book bench_entrypage bench_recordlist bench_stockstat bench_salesrank bench_report \
bench_settings bench_startup bench_grid_fill bench_entryrow "
for exe in $(find "$build/bench" -type f -name 'bench_*' -perm -u+x | sort); do
    name=$(basename "$exe")
    case "$known" in
        *" $name "*) ;;
        *) run "$name" nogoals "$book" ;;
    esac
done

echo
awk -F'|' '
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
        print ""
        printf "%d of %d goals met\n", met, n
    }' "$rows"
