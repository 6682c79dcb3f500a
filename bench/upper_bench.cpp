// Bytes per second of each form of the conversion, in cache and out of it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "upper_forms.h"

namespace {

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

// Each turn converts fresh text, copied from a pristine buffer: converting
// text already converted would flatter a form whose speed depends on the
// bytes. The copy alone is timed too, as the baseline to subtract.
void timed(benchmark::State& state, upper_form convert_form) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const page_aligned pristine(mixed_case_text(size)), work(mixed_case_text(size));
    for (auto _ : state) {
        std::memcpy(work.bytes.get(), pristine.bytes.get(), size);
        if (convert_form != nullptr) convert_form(work.bytes.get(), size);
        benchmark::DoNotOptimize(work.bytes.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void copy(benchmark::State& state) { timed(state, nullptr); }

void convert(benchmark::State& state, named_form form) {
    if (!form.runs_here()) {
        state.SkipWithError("this processor lacks the form");
        return;
    }
    const auto size = static_cast<std::size_t>(state.range(0));
    std::string reference = mixed_case_text(size);
    const page_aligned text(reference);
    upper_reference(reference.data(), size);
    form.convert(text.bytes.get(), size);
    if (reference.compare(0, size, text.bytes.get(), size) != 0) {
        state.SkipWithError("the form disagrees with the reference");
        return;
    }
    timed(state, form.convert);
}

double lowest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double highest(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// 4 KiB and 128 KiB stay in cache; 64 MiB does not. With repetitions, the
// range is reported beside the mean and the median.
void sizes(benchmark::internal::Benchmark* benchmark) {
    for (const int size : {4 << 10, 16 << 10, 32 << 10, 64 << 10, 128 << 10, 64 << 20}) benchmark->Arg(size);
    benchmark->ComputeStatistics("min", lowest)->ComputeStatistics("max", highest);
}

}  // namespace

int main(int argc, char** argv) {
    sizes(benchmark::RegisterBenchmark("copy", copy));
    sizes(benchmark::RegisterBenchmark("convert/reference", convert,
                                       named_form{"reference", upper_reference, upper_reference_telling, runs_everywhere}));
    for (const named_form& form : upper_forms()) {
        sizes(benchmark::RegisterBenchmark((std::string("convert/") + form.name).c_str(), convert, form));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
