// The line editor on redirected standard input: lines read a byte at a time
// through DosRead, on the virtual platform, with standard output redirected
// as well (each finished line is written there at Enter).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/virtual/VirtualPlatform.h"
#include "tests/support/VirtualRun.h"

namespace valscope {
namespace {

constexpr int kLinesPerInput = 10000;

void ReadLines(benchmark::State& state, const std::string& line) {
  std::string input;
  for (int i = 0; i < kLinesPerInput; ++i) input += line;
  std::unique_ptr<VirtualPlatform> vp;
  std::unique_ptr<test::StartedRuntime> rt;
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      rt.reset();
      vp = std::make_unique<VirtualPlatform>();
      vp->RedirectBoth();
      vp->input = input;
      rt = std::make_unique<test::StartedRuntime>(*vp);
      left = kLinesPerInput;
      state.ResumeTiming();
    }
    (*rt)->editor.ReadLine();
    benchmark::DoNotOptimize((*rt)->editor.Length());
    vp->ClearOutput();
    --left;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

BENCHMARK_CAPTURE(ReadLines, DecimalEntry, std::string("1737400095\n"));
BENCHMARK_CAPTURE(ReadLines, HexEntryCrLf, std::string("&H5FA27A66&\r\n"));
BENCHMARK_CAPTURE(ReadLines, EditedEntry,
                  std::string("12\b3\t4\x1b"
                              "56\r"));
BENCHMARK_CAPTURE(ReadLines, LongLine, std::string(200, '7') + "\n");

}  // namespace
}  // namespace valscope
