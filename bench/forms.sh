#!/usr/bin/env bash
# Bytes per second of each form of the conversion, built by g++ and by
# clang++ at -O2 (what distributions build with) and at -O3, in cache and out
# of it: the median and the range of REPS repetitions of bench/upper_bench.
#
# usage: bench/forms.sh    (REPS=5 unless set)
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-5}

echo "## $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(uname -r)"
echo "## GB/s (10^9 bytes a second): median (lowest-highest) of $reps repetitions"
echo
echo "| form | build | 32 KiB (L1) | 128 KiB (L2) | 64 MiB (memory) |"
echo "|---|---|---|---|---|"
for compiler in g++ clang++; do
    for level in -O2 -O3; do
        build=build/forms/$compiler$level
        cmake --preset bench -B "$build" -DCMAKE_CXX_COMPILER=$compiler \
            -DCMAKE_CXX_FLAGS_RELEASE="$level -DNDEBUG" >/dev/null
        cmake --build "$build" --target upper_bench >/dev/null
        "$build/bench/upper_bench" --benchmark_filter='/(32768|131072|67108864)$' \
            --benchmark_repetitions="$reps" --benchmark_format=csv 2>/dev/null |
            awk -F, -v build="$compiler $level" '
                # One row a repetition; the aggregates and skipped forms are left out.
                $1 ~ /^"convert\/[a-z0-9]+\/[0-9]+"$/ && $6 != "" {
                    split($1, part, "/")
                    form = part[2]; size = part[3] + 0
                    if (!(form in seen)) { seen[form] = 1; forms[++nforms] = form }
                    key = form SUBSEP size
                    rates[key, ++count[key]] = $6 / 1e9
                }
                function cell(key,    n, i, j, t, v) {
                    n = count[key]
                    for (i = 1; i <= n; i++) v[i] = rates[key, i]
                    for (i = 2; i <= n; i++)
                        for (j = i; j > 1 && v[j - 1] > v[j]; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
                    return sprintf("%.1f (%.1f-%.1f)", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2, v[1], v[n])
                }
                END {
                    for (f = 1; f <= nforms; f++) {
                        form = forms[f]
                        printf "| %s | %s | %s | %s | %s |\n", form, build,
                            cell(form SUBSEP 32768), cell(form SUBSEP 131072), cell(form SUBSEP 67108864)
                    }
                }'
    done
done
