#!/usr/bin/env bash
# Guest instructions a byte of the whole program on each processor model of
# cmake/processors.txt, under qemu-user, on an 8 MiB mixed-case text,
# counted by the project's own qemu plugin (bench/count_instructions.cpp);
# beside it, the same count for the reference form, a plain byte loop
# (bench/run_form). Each is built as Debian builds it: build type None, that
# architecture's dpkg-buildflags, linked dynamically. Every output is
# compared with LC_ALL=C tr a-z A-Z, and a row outside the bounds the list
# gives fails the script. The lower bound, on processors without a vector
# unit, shows that they run the word form and not vector code, which
# qemu-i386 runs on a Pentium III without complaint; and on x86-64 with AVX
# but not AVX2, that it runs SSE2 code, not AVX2 code taken for AVX. The
# upper bounds: 0.8 with a vector unit; without one, 2.0 on 64-bit
# processors (2.5 on s390x, whose word loop is longer), 3.5 on 32-bit ones
# and 5.0 on i386, which has the fewest registers.
#
# Emulation counts instructions, not time: the figures compare forms and
# processors, not speeds.
#
# usage: bench/instructions.sh    (needs qemu-user and Debian's cross compilers)
set -euo pipefail
cd "$(dirname "$0")/.."
work=$PWD/build/instructions
mkdir -p "$work"

c++ -std=c++20 -O2 -shared -fPIC -Wall -Wextra -o "$work/count_instructions.so" bench/count_instructions.cpp

text=$work/text
bench/schema_text.sh 8 >"$text"
size=$(stat -c %s "$text")
LC_ALL=C tr a-z A-Z <"$text" >"$work/expected"

# Builds the program and run_form for one Debian architecture, once a run.
declare -A built
build() {
    local arch=$1 triple=$2 dir=$work/$1
    [[ -v built[$arch] ]] && return
    built[$arch]=1
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-architecture -a"$arch" -c dpkg-buildflags --get "$1" 2>/dev/null; }
    local cxxflags cppflags ldflags
    cxxflags=$(flags CXXFLAGS) && cppflags=$(flags CPPFLAGS) && ldflags=$(flags LDFLAGS) ||
        { echo "instructions.sh: dpkg-buildflags gives no flags for $arch" >&2; exit 1; }
    local cross=()
    [[ $arch == amd64 ]] || cross=(--toolchain cmake/toolchains/debian-cross.cmake -DPREPROCESSORE_TRIPLE="$triple")
    cmake -S . -B "$dir" -G Ninja "${cross[@]}" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
        -DPREPROCESSORE_STATIC=OFF -DPREPROCESSORE_BENCHMARKS=ON \
        -DCMAKE_CXX_FLAGS="$cxxflags $cppflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
    cmake --build "$dir" --target preprocessore run_form >/dev/null
}

# Instructions a byte of COMMAND on the text, under qemu for ARCH's triple.
count() {
    local qemu=$1 triple=$2 cpu=$3
    shift 3
    local options=(-L "/usr/$triple" -d plugin -plugin "$work/count_instructions.so")
    [[ $cpu == default ]] || options+=(-cpu "$cpu")
    "qemu-$qemu" "${options[@]}" "$@" <"$text" >"$work/out" 2>"$work/log"
    cmp -s "$work/out" "$work/expected" || { echo "wrong output from $* on $triple $cpu" >&2; exit 1; }
    awk -v size="$size" '/^instructions / { printf "%.2f", $2 / size }' "$work/log"
}

echo "## guest instructions a byte, whole program, 8 MiB text, under qemu-user $(qemu-x86_64 --version | head -1 | awk '{print $3}')"
echo
echo "| architecture | qemu CPU | preprocessore | reference form | bounds |"
echo "|---|---|---|---|---|"
outside=0
while read -r arch triple qemu cpu least most <&3; do
    build "$arch" "$triple"
    dir=$work/$arch
    program=$(count "$qemu" "$triple" "$cpu" "$dir/preprocessore")
    reference=$(count "$qemu" "$triple" "$cpu" "$dir/bench/run_form" reference)
    echo "| $arch | $cpu | $program | $reference | $least to $most |"
    awk -v got="$program" -v least="$least" -v most="$most" 'BEGIN { exit !(got < least || got > most) }' &&
        outside=1
done 3< <(grep -v -e '^#' -e '^$' cmake/processors.txt | awk '{ print $2, $4, $5, $6, $7, $8 }')
if ((outside)); then
    echo "instructions.sh: a processor's instructions a byte are outside their bounds" >&2
    exit 1
fi
