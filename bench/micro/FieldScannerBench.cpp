// The numeric field scanner on the entries of the benchmark's input and on a
// few other notations: one ScanField call per iteration.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "runtime/ErrorSink.h"
#include "runtime/arith/StringSpace.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/input/FieldScanner.h"

namespace valscope {
namespace {

// Raise may not return, so it leaves by throwing the bare code; no benchmark here catches it, so
// an entry that raises an error is not timed as a success.
class IgnoringSink final : public ErrorSink {
 public:
  [[noreturn]] void Raise(std::uint16_t code) override { throw code; }
};

void ScanField(benchmark::State& state, const char* text, TypeCode type) {
  IgnoringSink sink;
  // StringSpace gets a pointer without a size, so the array has to cover the bounds given to
  // Setup: 0x100 + 0xFF00 is 0x10000, its whole length.
  std::array<std::uint8_t, 0x10000> data{};
  StringSpace space(data.data(), sink);
  space.Setup(0x100, 0xFF00);
  TempStrings temps(space, sink);
  FieldScanner scanner(sink, temps);
  const std::string line = text;
  const auto* start = reinterpret_cast<const std::uint8_t*>(line.c_str());
  for (auto _ : state) {
    // A fresh copy of start, so that each iteration scans the same text from its first byte
    // wherever the last scan left position.
    const std::uint8_t* position = start;
    FieldValue value;
    benchmark::DoNotOptimize(scanner.ScanField(position, type, value));
    benchmark::DoNotOptimize(value);
  }
  // Blanks count too: "   42   " is 8 bytes an iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

BENCHMARK_CAPTURE(ScanField, LongDecimal, "1737400095", TYPE_LONG);
BENCHMARK_CAPTURE(ScanField, LongNegative, "-2147483648", TYPE_LONG);
BENCHMARK_CAPTURE(ScanField, LongHexWithSuffix, "&H5FA27A66&", TYPE_LONG);
BENCHMARK_CAPTURE(ScanField, LongBlanksAround, "   42   ", TYPE_LONG);
BENCHMARK_CAPTURE(ScanField, IntegerOctal, "&O777", TYPE_INTEGER);
BENCHMARK_CAPTURE(ScanField, DoubleWithExponent, "-1.25D+17", TYPE_DOUBLE);
BENCHMARK_CAPTURE(ScanField, SingleFraction, ".333333333", TYPE_SINGLE);

}  // namespace
}  // namespace valscope
