#!/usr/bin/env bash
# Measures the throughput of the program, of its loop with the word form in
# place of the vector form (bench/run_form words), and of cat, tr and
# dd conv=ucase, from a file in the page cache into /dev/null, at input
# sizes from one byte to 1 GiB, with hyperfine, into bench/throughput.tsv; then draws
# bench/throughput.svg from it (bench/throughput.gp). With --draw, only
# draws, from the figures already there.
#
# usage: bench/throughput.sh [--draw]
set -euo pipefail
cd "$(dirname "$0")/.."
figures=bench/throughput.tsv

if [[ ${1:-} != --draw ]]; then
    command -v hyperfine >/dev/null || { echo "throughput.sh needs hyperfine (Debian: hyperfine)" >&2; exit 1; }
    cmake --workflow --preset bench >/dev/null
    program=$PWD/build/bench/preprocessore
    run_form=$PWD/build/bench/bench/run_form
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    bench/schema_text.sh 1024 >"$work/text"

    {
        echo "# $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores," \
             "$(uname -r), $(df -T "$work" | awk 'NR == 2 { print $2 }'); mean seconds of hyperfine's runs"
        printf 'bytes\tpreprocessore\twithout vectors\tcat\ttr\tdd\n'
        for bytes in 1 64 4096 65536 1048576 16777216 268435456 1073741824; do
            head -c "$bytes" "$work/text" >"$work/input"
            cat "$work/input" >/dev/null
            # Enough runs to settle the small sizes, a few for the large.
            runs=$((bytes < 16777216 ? 200 : 5))
            hyperfine --style none --warmup 3 --runs "$runs" --export-csv "$work/times.csv" \
                "$program <$work/input >/dev/null" \
                "$run_form words <$work/input >/dev/null" \
                "cat <$work/input >/dev/null" \
                "env LC_ALL=C tr a-z A-Z <$work/input >/dev/null" \
                "dd conv=ucase bs=128K status=none <$work/input >/dev/null" >/dev/null 2>&1
            # The second column of hyperfine's table is each command's mean.
            printf '%s\t%s\n' "$bytes" "$(awk -F, 'NR > 1 { printf "%s%s", sep, $2; sep = "\t" }' "$work/times.csv")"
        done
    } >"$figures.new"
    mv "$figures.new" "$figures"
fi

command -v gnuplot >/dev/null || { echo "throughput.sh needs gnuplot (Debian: gnuplot-nox)" >&2; exit 1; }
gnuplot -e "figures='$figures'" bench/throughput.gp >bench/throughput.svg
