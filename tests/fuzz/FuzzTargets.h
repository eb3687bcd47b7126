// The fuzz targets. Each takes any bytes, runs one unit or the whole program
// over them and checks what must hold for every input. A property that does
// not hold throws FuzzFailure: the corpus test reports it as a failure, and
// the fuzzer's entry ends the process, so that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace valscope::fuzz {

struct FuzzFailure : std::logic_error {
  using std::logic_error::logic_error;
};

// Throws FuzzFailure naming the property when it does not hold.
inline void Expect(bool holds, const char* property) {
  if (!holds) throw FuzzFailure(property);
}

using FuzzTarget = int (*)(const std::uint8_t* data, std::size_t size);

// The numeric field scanner: the first byte picks the TypeCode, the rest up
// to the first zero byte (at most 255 characters) is the line.
int FuzzFieldScanner(const std::uint8_t* data, std::size_t size);
// The line editor alone and the whole program, on redirected input and
// output that carry the bytes.
int FuzzLineEditor(const std::uint8_t* data, std::size_t size);
// The terminal key decoder: the first byte picks the decoder's settings and
// the way the rest is split into reads.
int FuzzKeyDecoder(const std::uint8_t* data, std::size_t size);
// The terminal's key sequence reader alone: the first byte picks its
// settings, the cursor questions outstanding, the terminal's own key
// sequences and the way the rest is split into reads.
int FuzzKeySequenceReader(const std::uint8_t* data, std::size_t size);
// The whole program: the first byte picks the standard handles, the screen
// and the form of the keys; the rest is the input and the keys.
int FuzzProgram(const std::uint8_t* data, std::size_t size);

// The body of a fuzzer's entry: a broken property ends the process.
inline int RunOrAbort(FuzzTarget target, const std::uint8_t* data, std::size_t size) {
  try {
    return target(data, size);
  } catch (const FuzzFailure& failure) {
    std::fprintf(stderr, "property broken: %s\n", failure.what());
    std::abort();
  }
}

}  // namespace valscope::fuzz
