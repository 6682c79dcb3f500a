// Bytes per second of each form of the conversion, in cache and out of it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "upper_forms.h"

namespace {

using form = void (*)(char*, std::size_t) noexcept;

std::string mixed_case_text(std::size_t size) {
    static const char alphabet[] = "The Quick Brown Fox, 1234; jumps over the lazy dog.\n";
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = alphabet[(i * 7 + i / 13) % (sizeof alphabet - 1)];
    return text;
}

void convert(benchmark::State& state, form convert_form, bool (*supported)()) {
    if (!supported()) {
        state.SkipWithError("this processor lacks the form");
        return;
    }
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string original = mixed_case_text(size);
    std::string text = original, reference = original;
    upper_reference(reference.data(), reference.size());
    convert_form(text.data(), text.size());
    if (text != reference) {
        state.SkipWithError("the form disagrees with the reference");
        return;
    }
    for (auto _ : state) {
        convert_form(text.data(), text.size());
        benchmark::DoNotOptimize(text.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

bool always() { return true; }

// 4 KiB and 128 KiB stay in cache; 64 MiB does not.
#define SIZES ->Arg(4 << 10)->Arg(16 << 10)->Arg(32 << 10)->Arg(64 << 10)->Arg(128 << 10)->Arg(64 << 20)

BENCHMARK_CAPTURE(convert, reference, upper_reference, always) SIZES;
BENCHMARK_CAPTURE(convert, portable, upper_portable, always) SIZES;
#if defined(__x86_64__)
BENCHMARK_CAPTURE(convert, avx2, upper_avx2, has_avx2) SIZES;
#endif

}  // namespace

BENCHMARK_MAIN();
