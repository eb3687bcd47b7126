// A short run of bytes taken as one 16-byte word: loaded from where the run
// starts, tested for control characters with one vector comparison and
// stored whole where the room for 16 bytes is kept, the bytes past the run's
// length being padding that nothing counts.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace valscope {

// The longest run that one padded word carries.
constexpr std::size_t kPaddedRunMax = 16;

// Whether a run may be read as 16 bytes from its start even where it is
// shorter, reading past its end. Memory is mapped and protected in whole
// pages (4096 bytes or a multiple of it), so 16 bytes that start in the first
// 4080 bytes of a 4096-byte window lie in the page of their first byte,
// which the run owns: the read can never fault, and the bytes past the run
// are never used. The sanitizers would still report such a read, and it
// needs the vector load, so it is off under them and without SSE2, and
// every caller then takes its plain way.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VALSCOPE_PADDED_READ_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || !defined(__SSE2__)
#define VALSCOPE_PADDED_READ_OFF 1
#endif
#if defined(VALSCOPE_PADDED_READ_OFF)
constexpr bool kPaddedReadPastEnd = false;
#else
constexpr bool kPaddedReadPastEnd = true;
#endif

// The page window that every page's size is a multiple of.
constexpr std::uintptr_t kPageWindow = 4096;

// True when the 16 bytes from p, the start of a run of at least one byte,
// stay in the page of p.
[[gnu::always_inline]] inline bool PaddedReadStaysInPage(const void* p) {
  return kPaddedReadPastEnd &&
         (reinterpret_cast<std::uintptr_t>(p) & (kPageWindow - 1)) <= kPageWindow - kPaddedRunMax;
}

#if defined(__SSE2__)
struct PaddedRun {
  __m128i bytes;
};

// The 16 bytes from p: p owns them all (a buffer of at least 16), or
// PaddedReadStaysInPage(p) holds.
[[gnu::always_inline]] inline PaddedRun LoadPaddedRun(const void* p) {
  return {_mm_loadu_si128(static_cast<const __m128i*>(p))};
}

[[gnu::always_inline]] inline void StorePaddedRun(void* to, PaddedRun run) {
  _mm_storeu_si128(static_cast<__m128i*>(to), run.bytes);
}

// Whether any of the first n bytes (at most 16) is a control character (a
// byte below 32). The comparison is the compiler's own vector operation
// rather than the SSE2 intrinsics: it compiles to the same instructions (an
// unsigned minimum with 31 and a comparison with the bytes), and for a run
// whose bytes the compiler knows (a string constant) it works the whole test
// out, which it does not do through the intrinsics' comparison.
[[gnu::always_inline]] inline bool PaddedRunHasControl(PaddedRun run, std::size_t n) {
  using Bytes = unsigned char __attribute__((vector_size(kPaddedRunMax)));
  const auto low = std::bit_cast<__m128i>(std::bit_cast<Bytes>(run.bytes) < 32);
  const auto marks = static_cast<std::uint32_t>(_mm_movemask_epi8(low));
  return (marks & ((std::uint32_t{1} << n) - 1)) != 0;
}

// Whether any of the first n bytes (at most 16) is a control character or
// the given byte: both tests in one look at the run.
inline bool PaddedRunHasControlOrByte(PaddedRun run, std::size_t n, std::uint8_t value) {
  using Bytes = unsigned char __attribute__((vector_size(kPaddedRunMax)));
  const auto bytes = std::bit_cast<Bytes>(run.bytes);
  const auto found = std::bit_cast<__m128i>((bytes < 32) | (bytes == value));
  const auto marks = static_cast<std::uint32_t>(_mm_movemask_epi8(found));
  return (marks & ((std::uint32_t{1} << n) - 1)) != 0;
}
#else
// Without SSE2 the word is its bytes; only buffers of at least 16 bytes (a
// number item's text, a batch line) are read this way then.
struct PaddedRun {
  unsigned char bytes[kPaddedRunMax];
};

[[gnu::always_inline]] inline PaddedRun LoadPaddedRun(const void* p) {
  PaddedRun run;
  std::memcpy(run.bytes, p, sizeof run.bytes);
  return run;
}

[[gnu::always_inline]] inline void StorePaddedRun(void* to, PaddedRun run) {
  std::memcpy(to, run.bytes, sizeof run.bytes);
}

[[gnu::always_inline]] inline bool PaddedRunHasControl(PaddedRun run, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (run.bytes[i] < 32) return true;
  return false;
}

inline bool PaddedRunHasControlOrByte(PaddedRun run, std::size_t n, std::uint8_t value) {
  for (std::size_t i = 0; i < n; ++i)
    if (run.bytes[i] < 32 || run.bytes[i] == value) return true;
  return false;
}
#endif

}  // namespace valscope
