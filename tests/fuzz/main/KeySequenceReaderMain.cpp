// libFuzzer's entry for the FuzzKeySequenceReader target.
#include "tests/fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return valscope::fuzz::RunOrAbort(valscope::fuzz::FuzzKeySequenceReader, data, size);
}
