#!/usr/bin/env bash
# Times the whole program against cat (a copy with no conversion), tr and
# dd conv=ucase on a deterministic mixed-case text in the page cache, with
# hyperfine; then gives the ratios of alternating pairs of runs (A B, then
# B A), the start-up cost and the peak resident memory.
#
# usage: bench/compare.sh [MIB]    (the text's size, 1024 MiB unless given)
set -euo pipefail
cd "$(dirname "$0")/.."

size_mib=${1:-1024}
runs=${RUNS:-10}

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

cmake --workflow --preset bench >/dev/null
program=$PWD/build/bench/preprocessore
alternate=$PWD/build/bench/bench/alternate
empty_program=$PWD/build/bench/bench/empty_program
filtered_empty_program=$PWD/build/bench/bench/filtered_empty_program

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$work/text
bench/schema_text.sh "$size_mib" >"$text"
cat "$text" >/dev/null
echo 'Name: alpha_1' >"$work/line"

echo "## $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores, $(uname -r)"
echo "## text: $size_mib MiB, in the page cache"

compare() {
    local title=$1 shape=$2
    echo
    echo "### $title"
    local commands=()
    for tool in cat "$program" "env LC_ALL=C tr a-z A-Z" "dd conv=ucase bs=128K status=none"; do
        commands+=("${shape//TOOL/$tool}")
    done
    hyperfine --style none --warmup 1 --runs "$runs" --export-markdown "$work/table.md" \
        "${commands[@]}" >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log"; exit 1; }
    sed "s|$work/||g; s|$program|preprocessore|g" "$work/table.md"
}
compare "file -> /dev/null" "TOOL <$text >/dev/null"
compare "file -> file" "TOOL <$text >$work/out"
compare "pipe -> pipe" "cat $text | TOOL | cat >/dev/null"

echo
echo "### Median ratios of alternating pairs of runs"
ratio() {
    printf '%-40s ' "$1"
    shift
    "$alternate" "$@" | sed 's/.*median ratio/median ratio/'
}
ratio "file -> /dev/null, against cat" "$runs" "$text" /dev/null -- "$program" -- cat
ratio "file -> /dev/null, against tr" "$runs" "$text" /dev/null -- "$program" -- tr a-z A-Z
ratio "file -> file, against cat" "$runs" "$text" "$work/out" -- "$program" -- cat
ratio "pipe -> pipe, against cat" "$runs" /dev/null /dev/null \
    -- sh -c "cat $text | $program | cat >/dev/null" -- sh -c "cat $text | cat | cat >/dev/null"
ratio "start-up, 300 runs, against tr" 300 "$work/line" /dev/null -- "$program" -- tr a-z A-Z
ratio "start-up, 300 runs, against an empty program" 300 "$work/line" /dev/null -- "$program" -- "$empty_program"
ratio "start-up of an empty program with a filter" 300 "$work/line" /dev/null -- "$filtered_empty_program" -- "$empty_program"

echo
echo "### Peak resident memory"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "16 MiB input:            $(head -c 16M "$text" | peak "$program") KiB"
echo "2 GiB without a newline: $(head -c 2G /dev/zero | tr '\0' x | peak "$program") KiB"
echo "cat, 16 MiB input:       $(head -c 16M "$text" | peak cat) KiB"
