// Bytes per second of each form of the conversion, in cache and out of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Page-aligned, as the program's buffer is: where a vector starts against
// the cache lines changes its speed, and malloc's alignment varies.
struct page_aligned {
    std::unique_ptr<char, decltype(&std::free)> bytes;
    explicit page_aligned(const std::string& text)
        : bytes(static_cast<char*>(std::aligned_alloc(4096, text.size())), &std::free) {
        std::memcpy(bytes.get(), text.data(), text.size());
    }
};

void convert(benchmark::State& state, form convert_form, bool (*supported)()) {
    if (!supported()) {
        state.SkipWithError("this processor lacks the form");
        return;
    }
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string reference = mixed_case_text(size);
    const page_aligned text(reference);
    char* const data = text.bytes.get();
    upper_reference(reference.data(), size);
    convert_form(data, size);
    if (reference.compare(0, size, data, size) != 0) {
        state.SkipWithError("the form disagrees with the reference");
        return;
    }
    for (auto _ : state) {
        convert_form(data, size);
        benchmark::DoNotOptimize(data);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

bool always() { return true; }

double lowest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double highest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// 4 KiB and 128 KiB stay in cache; 64 MiB does not. With repetitions, the
// range is reported beside the mean and the median.
#define SIZES                                                                                     \
    ->Arg(4 << 10)->Arg(16 << 10)->Arg(32 << 10)->Arg(64 << 10)->Arg(128 << 10)->Arg(64 << 20) \
        ->ComputeStatistics("min", lowest)                                                        \
        ->ComputeStatistics("max", highest)

BENCHMARK_CAPTURE(convert, reference, upper_reference, always) SIZES;
BENCHMARK_CAPTURE(convert, portable, upper_portable, always) SIZES;
#if defined(__x86_64__)
BENCHMARK_CAPTURE(convert, avx2, upper_avx2, has_avx2) SIZES;
#endif

}  // namespace

BENCHMARK_MAIN();
