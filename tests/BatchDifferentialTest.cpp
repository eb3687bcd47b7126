// The built program run on a few thousand entries of the batch benchmark's
// kinds, read from a file, with its output to a file; the output is compared
// byte for byte with a reference computed here from the entries alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/Types.h"
#include "tests/support/ConverterSource.h"
#include "tests/support/ProcessRunner.h"

namespace valscope::test {
namespace {

constexpr int kRandomEntries = 4000;
constexpr std::int64_t kKilo = 1024;
constexpr std::int64_t kMega = 1048576;

struct Entry {
  std::string typed;
  std::int32_t value;
};

std::string HexText(std::uint32_t bits) {
  char text[9];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(bits));
  return text;
}

Entry Decimal(std::int64_t value) {
  return {std::to_string(value), static_cast<std::int32_t>(value)};
}

// "&H" with the "&" suffix, which keeps 8000 to FFFF positive.
Entry Hexadecimal(std::int64_t value) {
  return {"&H" + HexText(static_cast<std::uint32_t>(value)) + "&",
          static_cast<std::int32_t>(value)};
}

// The extremes, and the values next to the first multiples of 1024 and
// 1048576 on both sides of zero, in decimal and (the positive ones) in
// hexadecimal.
std::vector<Entry> EdgeEntries() {
  std::vector<Entry> entries{Decimal(INT32_MIN),     Decimal(INT32_MAX), Decimal(INT32_MIN + 1),
                             Hexadecimal(INT32_MAX), Hexadecimal(1),     Hexadecimal(0xFFFF)};
  for (std::int64_t unit : {kKilo, kMega}) {
    for (std::int64_t multiple : {1, 2, 2047}) {
      for (std::int64_t near : {-1, 0, 1}) {
        const std::int64_t value = multiple * unit + near;
        entries.push_back(Decimal(value));
        entries.push_back(Decimal(-value));
        entries.push_back(Hexadecimal(value));
      }
    }
  }
  entries.push_back(Decimal(1));
  entries.push_back(Decimal(-1));
  return entries;
}

// Random entries: any 32-bit value, values near a random multiple of 1024 or
// of 1048576, small values, in decimal, and 31-bit values of every length in
// hexadecimal. Never zero, which would end the run.
std::vector<Entry> RandomEntries(std::mt19937& random) {
  std::uniform_int_distribution<std::int64_t> any(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<std::int64_t> kilos(-2097151, 2097151);
  std::uniform_int_distribution<std::int64_t> megas(-2047, 2047);
  std::uniform_int_distribution<std::int64_t> small(-3000, 3000);
  std::uniform_int_distribution<std::int64_t> near(-1, 1);
  std::uniform_int_distribution<int> shift(0, 30);
  std::vector<Entry> entries;
  for (int i = 0; i < kRandomEntries; ++i) {
    std::int64_t value = 0;
    switch (i % 5) {
      case 0:
        value = any(random);
        break;
      case 1:
        value = kilos(random) * kKilo + near(random);
        break;
      case 2:
        value = megas(random) * kMega + near(random);
        break;
      case 3:
        value = small(random);
        break;
      case 4:
        value = (any(random) & INT32_MAX) >> shift(random);
        break;
    }
    if (value == 0) value = 1;
    entries.push_back(i % 5 == 4 ? Hexadecimal(value) : Decimal(value));
  }
  return entries;
}

// A number item: its sign (a blank when not negative), its digits, a blank.
std::string Item(std::int64_t value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

// The prompt with the echoed entry, the conversion line and an empty line.
// Quotients are truncated toward zero and remainders take the value's sign.
std::string Expected(const Entry& entry) {
  const std::int64_t value = entry.value;
  const std::int64_t kilo = value / kKilo;
  const std::int64_t mega = value / kMega;
  return "Value " + entry.typed + "\r\n" + Item(value) + "    " + Item(kilo) +
         "K :" + Item(value - kilo * kKilo) + "    " + Item(mega) +
         "M :" + Item(value - mega * kMega) + "    " +
         HexText(static_cast<std::uint32_t>(entry.value)) + "\r\n\r\n";
}

RunResult RunFileToFile(const std::string& input) {
  RunRequest request;
  request.input = input;
  request.inputKind = InputKind::File;
  request.outputKind = OutputKind::File;
  return RunChild(VALSCOPE_BINARY, request);
}

const std::string kReportStart =
    "Error " + std::to_string(ERR_INPUT_PAST_END) + " occurred in module VALSCOPE at address ";

// The address the program's report of the end of the input names, read off
// its run of an empty input; empty when there is no such report.
std::string AddressOfEndReport() {
  const std::string output = RunFileToFile("").output;
  const std::size_t start = output.find(kReportStart);
  if (start == std::string::npos) return "";
  const std::size_t address = start + kReportStart.size();
  return output.substr(address, output.find("\r\n", address) - address);
}

// Where two outputs part: the byte offset and the lines of each there.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const auto at = static_cast<std::size_t>(
      std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first -
      actual.begin());
  auto lineAt = [at](const std::string& text) {
    const std::size_t from = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t first = from == std::string::npos ? 0 : from + 1;
    return text.substr(first, text.find('\r', at) - first);
  };
  return "first difference at byte " + std::to_string(at) + ": program \"" + lineAt(actual) +
         "\", reference \"" + lineAt(expected) + "\"";
}

TEST(BatchDifferential, OutputEqualsTheReferenceByteForByte) {
  const std::string address = AddressOfEndReport();
  ASSERT_FALSE(address.empty()) << "no report of the end of the input for an empty input";

  std::mt19937 random(20240601u);
  std::vector<Entry> entries = EdgeEntries();
  const std::vector<Entry> more = RandomEntries(random);
  entries.insert(entries.end(), more.begin(), more.end());
  std::shuffle(entries.begin(), entries.end(), random);

  std::bernoulli_distribution carriageReturn(0.5);
  std::string input;
  std::string expected = kBannerBytes;
  for (const Entry& entry : entries) {
    input += entry.typed + (carriageReturn(random) ? "\r\n" : "\n");
    expected += Expected(entry);
  }
  expected += "Value \r\n" + kReportStart + address + "\r\n";

  const RunResult run = RunFileToFile(input);
  EXPECT_FALSE(run.status.timedOut);
  EXPECT_EQ(run.status.code, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.size(), expected.size());
  EXPECT_TRUE(run.output == expected) << FirstDifference(run.output, expected);
}

}  // namespace
}  // namespace valscope::test
