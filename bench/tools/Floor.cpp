// The floor of the batch benchmark: the bytes valscope writes for the
// benchmark's input, made as directly as C++ allows, with no run time, as a
// yardstick for valscope's own time:
//   bench_floor ADDRESS <INPUT >OUTPUT
// ADDRESS is the one valscope's report of error 62 names (SSSS:OOOO).
//
// The input is what bench_input writes: one entry a line, LF line ends, a
// whole number in decimal or "&H" hexadecimal with the "&" suffix, never zero,
// never above 7FFFFFFF in hexadecimal. Written: the banner; for each entry the
// prompt with the entry echoed, the conversion line and an empty line; at the
// end of the input the last prompt and the report of error 62, all with CR LF
// line ends. Standard input is read and standard output written in blocks of
// 1 MiB; nothing is allocated per line.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Types.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr std::size_t kLongestEntry = 64;  // the benchmark's are at most 11 bytes
// The most one entry brings: the prompt and the echo, and the conversion line
// with its five items of at most 12 bytes, the gaps, the labels and the
// hexadecimal text.
constexpr std::size_t kEntryRoom = kLongestEntry + 128;

constexpr std::string_view kBanner =
    "       Input value using <&H> prefix and <&> suffix if HEX\r\n"
    "                  Null or zero entry will end\r\n";

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

void WriteAll(std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("standard output");
    done += static_cast<std::size_t>(n);
  }
}

// Standard output, collected in one buffer and written with write(2) when a
// block is full and at the end.
class Output {
 public:
  Output() : buffer_(kBlock + kEntryRoom) {}

  // Where the next bytes go; there is room for kEntryRoom of them.
  char* At() { return buffer_.data() + used_; }

  // The bytes up to `end` are taken; a full block is written out.
  void Advance(const char* end) {
    used_ = static_cast<std::size_t>(end - buffer_.data());
    if (used_ >= kBlock) Flush();
  }

  void Flush() {
    WriteAll(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

 private:
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

char* Copy(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A number item: its sign (a blank when not negative), its digits, a blank.
char* Item(char* at, std::int32_t value) {
  *at++ = value < 0 ? '-' : ' ';
  // The magnitude in unsigned arithmetic, which -2147483648 also has.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : value;
  char digits[10];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  at = Copy(at, std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
  *at++ = ' ';
  return at;
}

// The 32-bit pattern in hexadecimal with capitals, without leading zeros.
char* Hex(char* at, std::uint32_t bits) {
  char digits[8];
  char* first = digits + sizeof digits;
  do {
    *--first = "0123456789ABCDEF"[bits & 15];
    bits >>= 4;
  } while (bits != 0);
  return Copy(at,
              std::string_view(first, static_cast<std::size_t>(digits + sizeof digits - first)));
}

int HexDigit(char c) {
  return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The value of an entry: "&H" digits "&", or decimal with an optional "-".
std::int32_t ValueOf(std::string_view entry) {
  if (entry.starts_with("&H")) {
    std::uint32_t bits = 0;
    for (char c : entry.substr(2, entry.size() - 3)) bits = bits * 16 + HexDigit(c);
    return static_cast<std::int32_t>(bits);
  }
  const bool negative = entry.starts_with('-');
  std::int64_t magnitude = 0;
  for (char c : entry.substr(negative ? 1 : 0)) magnitude = magnitude * 10 + (c - '0');
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// The prompt with the entry, and its conversion line: the value, whole
// 1024-units and 1048576-units with their remainders (quotients truncated
// toward zero, remainders with the value's sign), the hexadecimal pattern.
char* Convert(char* at, std::string_view entry) {
  const std::int32_t value = ValueOf(entry);
  at = Copy(at, "Value ");
  at = Copy(at, entry);
  at = Copy(at, "\r\n");
  at = Item(at, value);
  at = Copy(at, "    ");
  at = Item(at, value / 1024);
  at = Copy(at, "K :");
  at = Item(at, value % 1024);
  at = Copy(at, "    ");
  at = Item(at, value / 1048576);
  at = Copy(at, "M :");
  at = Item(at, value % 1048576);
  at = Copy(at, "    ");
  at = Hex(at, static_cast<std::uint32_t>(value));
  return Copy(at, "\r\n\r\n");
}

// The entry from `first` to `end`, which must not be longer than kLongestEntry.
std::string_view Entry(const char* first, const char* end) {
  const auto size = static_cast<std::size_t>(end - first);
  if (size > kLongestEntry) {
    std::fprintf(stderr, "bench_floor: an entry longer than %zu bytes\n", kLongestEntry);
    std::exit(1);
  }
  return std::string_view(first, size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s ADDRESS <INPUT >OUTPUT\n", argv[0]);
    return 1;
  }
  // The last prompt and the report.
  const std::string report = "Value \r\nError " + std::to_string(valscope::ERR_INPUT_PAST_END) +
                             " occurred in module VALSCOPE at address " + argv[1] + "\r\n";
  Output output;
  output.Advance(Copy(output.At(), kBanner));

  // The input block; a line cut off at its end is moved to its start before
  // the next read.
  std::vector<char> input(kBlock);
  std::size_t kept = 0;
  for (;;) {
    const ssize_t n = read(0, input.data() + kept, input.size() - kept);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("standard input");
    if (n == 0) break;
    const char* line = input.data();
    const char* end = input.data() + kept + static_cast<std::size_t>(n);
    for (const char* lf; (lf = static_cast<const char*>(std::memchr(line, '\n', end - line)));
         line = lf + 1) {
      output.Advance(Convert(output.At(), Entry(line, lf)));
    }
    kept = Entry(line, end).size();
    std::memmove(input.data(), line, kept);
  }

  // A line that the input ends in the middle of is never taken.
  output.Flush();
  WriteAll(report);
  return 0;
}
