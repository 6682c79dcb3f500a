#!/usr/bin/env bash
# Times converting a file in place (`< f 1<> f`) against the program of an
# earlier commit, in alternating pairs: on mixed-case text, which every run
# copies afresh from a pristine file first (the copy alone is timed too), and
# on uppercase text, which stays as it is. Both programs are built by the
# bench preset, from a clean tree of each commit.
#
# usage: bench/in_place.sh COMMIT [MIB]    (the text's size, 256 MiB unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
earlier=${1:?usage: bench/in_place.sh COMMIT [MIB]}
size_mib=${2:-256}
runs=${RUNS:-20}

work=$(mktemp -d)
trap 'git worktree remove --force "$work/earlier" 2>/dev/null || true; rm -rf "$work"' EXIT
git worktree add --detach "$work/earlier" "$earlier" >/dev/null 2>&1
(cd "$work/earlier" && cmake --workflow --preset bench >/dev/null)
cmake --workflow --preset bench >/dev/null
now=$PWD/build/bench/preprocessore
before=$work/earlier/build/bench/preprocessore
alternate=$PWD/build/bench/bench/alternate

bench/schema_text.sh "$size_mib" >"$work/mixed"
"$now" <"$work/mixed" >"$work/upper"
file=$work/file
echo "## $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(uname -r)," \
     "$(df -T "$work" | awk 'NR == 2 { print $2 }')"
echo "## $size_mib MiB in place, this tree against $earlier (A/B), $runs pairs"
ratio() {
    printf '%-44s ' "$1"
    shift
    "$alternate" "$runs" /dev/null /dev/null "$@"
}
ratio "mixed text, copied afresh each run" \
    -- sh -c "cp $work/mixed $file && $now <$file 1<>$file" \
    -- sh -c "cp $work/mixed $file && $before <$file 1<>$file"
ratio "the copy alone, against itself" \
    -- sh -c "cp $work/mixed $file" -- sh -c "cp $work/mixed $file"
cp "$work/upper" "$file"
ratio "uppercase text" -- sh -c "$now <$file 1<>$file" -- sh -c "$before <$file 1<>$file"
