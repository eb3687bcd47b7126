// The printed text of numbers: the layout of a number item from its sign,
// digits and exponent, one LayOutNumber call per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "runtime/output/NumberLayout.h"

namespace valscope {
namespace {

void LayOut(benchmark::State& state, NumericValue value) {
  char buffer[NUMBER_TEXT_BUFFER_SIZE];
  for (auto _ : state) {
    benchmark::DoNotOptimize(LayOutNumber(value, buffer));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(LayOut, LongTenDigits, NumericValue::OfLong(1737400095));
BENCHMARK_CAPTURE(LayOut, LongMinimum, NumericValue::OfLong(-2147483647 - 1));
BENCHMARK_CAPTURE(LayOut, LongSmall, NumericValue::OfLong(255));
BENCHMARK_CAPTURE(LayOut, LongTrailingZeros, NumericValue::OfLong(1048576000));
BENCHMARK_CAPTURE(LayOut, Integer, NumericValue::OfInteger(-32768));
BENCHMARK_CAPTURE(LayOut, SingleFraction, NumericValue::OfSingle(0.1f));
BENCHMARK_CAPTURE(LayOut, DoubleThird, NumericValue::OfDouble(1.0 / 3.0));
BENCHMARK_CAPTURE(LayOut, DoubleExponentForm, NumericValue::OfDouble(6.02214076e23));

}  // namespace
}  // namespace valscope
