// Amount and numeral texts per call, beside fmt::format of the plain number as the cost floor,
// with the heap allocations each call makes.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "src/utils/UtilsExtendFormat.h"
#include "src/utils/UtilsExtendNumerals.h"

namespace {

// The values run from one digit to twelve, so a formatter meets both short and long numbers,
// including the largest 32-bit signed integer.
const std::vector<int64_t>& Amounts() {
    static const std::vector<int64_t> values = {7, 999, 1500, 98765, 1234567, 87654321, 2147483647, 123456789012};
    return values;
}

// Calls the formatter on the amounts in turn and reports the mean heap allocations per call. That
// mean blends all eight magnitudes, so a fraction means only some values allocate.
template <typename Format>
void Each(benchmark::State& state, Format format) {
    const auto& values = Amounts();
    size_t i = 0;
    // Counting starts after Amounts() has built its list, so that allocation is not charged to the
    // formatter.
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format(values[i]));
        i = (i + 1) % values.size();
    }
    state.counters["allocs/call"] = static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}

void BM_FmtPlainNumber(benchmark::State& state) {
    Each(state, [](int64_t v) { return fmt::format("{}", v); });
}
BENCHMARK(BM_FmtPlainNumber);

void BM_NumShow(benchmark::State& state) { Each(state, zorvan::UtilsExtend::NumShow); }
BENCHMARK(BM_NumShow);

void BM_NumShowChinese(benchmark::State& state) { Each(state, zorvan::UtilsExtend::NumShowChinese); }
BENCHMARK(BM_NumShowChinese);

void BM_NumSplit(benchmark::State& state) {
    Each(state, [](int64_t v) { return zorvan::UtilsExtend::NumSplit(v); });
}
BENCHMARK(BM_NumSplit);

void BM_MultiNumberToChinese(benchmark::State& state) {
    // Every amount is below 2^53, so the conversion to double is exact.
    Each(state, [](int64_t v) { return zorvan::UtilsExtend::MultiNumberToChinese(static_cast<double>(v)); });
}
BENCHMARK(BM_MultiNumberToChinese);

void BM_DotLeft(benchmark::State& state) {
    // Dividing by 7 gives long fractions to cut to two places, as 999 / 7 = 142.714...; only the
    // first amount comes out whole, 7 / 7 = 1.
    Each(state, [](int64_t v) { return zorvan::UtilsExtend::DotLeft(static_cast<double>(v) / 7.0, 2); });
}
BENCHMARK(BM_DotLeft);

void BM_FmtFixedTwoDecimals(benchmark::State& state) {
    // Uses the same quotients as BM_DotLeft, so the two timings can be compared.
    Each(state, [](int64_t v) { return fmt::format("{:.2f}", static_cast<double>(v) / 7.0); });
}
BENCHMARK(BM_FmtFixedTwoDecimals);

}  // namespace
