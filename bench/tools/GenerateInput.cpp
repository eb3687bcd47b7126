// Writes the benchmark's input to standard output: the given number of lines
// (1,000,000 by default), each a random 32-bit value from a fixed seed, every
// fourth one as "&H" hexadecimal with the "&" suffix, with LF line ends. The
// value 0 would end the run and is written as 1; a hexadecimal value keeps
// only its low 31 bits, since "&H80000000&" and above are answered with
// "Redo from start".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  std::mt19937 random(20240601u);
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  for (long i = 0; i < lines; ++i) {
    const auto bits = static_cast<std::uint32_t>(random());
    if (i % 4 == 3) {
      const std::uint32_t value = bits & 0x7FFFFFFFu;
      std::printf("&H%X&\n", value == 0 ? 1u : value);
    } else {
      const auto value = static_cast<std::int32_t>(bits);
      std::printf("%ld\n", static_cast<long>(value == 0 ? 1 : value));
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
