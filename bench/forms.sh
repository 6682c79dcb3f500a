#!/usr/bin/env bash
# Bytes per second of each form of the conversion, built by g++ and by
# clang++ at -O2 (what distributions build with) and at -O3, in cache and out
# of it: the median and the range of REPS repetitions of bench/upper_bench.
# Each form's figure includes copying fresh text into place; the copy row is
# that copy alone. Needs clang (Debian's clang) beside g++.
#
# usage: bench/forms.sh    (REPS=5 unless set; at least 2)
set -euo pipefail
cd "$(dirname "$0")/.."
reps=${REPS:-5}
if ! [[ $reps =~ ^[0-9]+$ ]] || ((reps < 2)); then
    echo "forms.sh: REPS must be 2 or more: a median and a range need repetitions" >&2
    exit 2
fi
command -v clang++ >/dev/null || { echo "forms.sh: clang++ is needed (apt-get install clang)" >&2; exit 2; }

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
            --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
            --benchmark_format=csv 2>/dev/null |
            awk -F, -v build="$compiler $level" '
                # Rows "convert/FORM/SIZE_STATISTIC" and "copy/SIZE_STATISTIC";
                # skipped forms have no rate.
                $1 ~ /_(median|min|max)"$/ && $6 != "" {
                    n = split($1, part, /[\/_"]/)
                    form = n == 5 ? "copy alone" : part[3]; size = part[n - 2]; statistic = part[n - 1]
                    if (!(form in seen)) { seen[form] = 1; forms[++nforms] = form }
                    rate[form, size, statistic] = $6 / 1e9
                }
                function cell(form, size) {
                    return sprintf("%.1f (%.1f-%.1f)", rate[form, size, "median"],
                                   rate[form, size, "min"], rate[form, size, "max"])
                }
                END {
                    for (f = 1; f <= nforms; f++)
                        printf "| %s | %s | %s | %s | %s |\n", forms[f], build,
                            cell(forms[f], 32768), cell(forms[f], 131072), cell(forms[f], 67108864)
                }'
    done
done
