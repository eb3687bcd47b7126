/*
 * Checks captured output by splitting it at CR LF and walking the pieces from prompt to prompt,
 * where the form of the following lines decides how far to move on. Conversion lines are
 * recognised by parsing the leading number, rebuilding the whole line from it and comparing, so
 * parser and formatter must stay in step. The end-of-input report is learned once from a run on
 * empty input and then compared exactly. The split pieces are views, so the output string must
 * outlive them.
 */
#include "tests/fuzz/ProgramTranscript.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/VirtualRun.h"

namespace valscope::fuzz {
namespace {

constexpr std::string_view kBanner1 = "       Input value using <&H> prefix and <&> suffix if HEX";
constexpr std::string_view kBanner2 = "                  Null or zero entry will end";
constexpr std::string_view kPrompt = "Value ";
constexpr std::string_view kRedo = "Redo from start";
constexpr std::string_view kBreak = "*Break*";

// A number item: its sign character, its digits and one blank.
std::string NumberItem(std::int64_t value) {
  // The 64-bit parameter lets the smallest 32-bit value be negated without overflow. Zero counts
  // as non-negative and gives " 0 ".
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

// The value of a conversion line, when the line is one.
std::optional<std::int32_t> ConvertedValue(std::string_view line) {
  if (line.size() < 2 || (line[0] != ' ' && line[0] != '-')) return std::nullopt;
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(line.data() + 1, line.data() + line.size(), magnitude);
  // At least one digit must follow the sign column; a number too large for 64 bits also fails
  // here.
  if (error != std::errc() || end == line.data() + 1) return std::nullopt;
  const std::int64_t value = line[0] == '-' ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  const auto converted = static_cast<std::int32_t>(value);
  // The parse looks at the first number alone, so this comparison checks the rest of the line. It
  // also rejects a doubled sign: " -5" parses as -5, but the rebuilt line starts with "-5".
  if (line != ConversionLine(converted)) return std::nullopt;
  return converted;
}

// The output split at its CR LF line ends; the text after the last one, if
// any, is the last element.
std::vector<std::string_view> Lines(std::string_view output, bool& endsWithLineEnd) {
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = output.find("\r\n", at)) != std::string_view::npos; at = end + 2) {
    lines.push_back(output.substr(at, end - at));
  }
  // Empty output counts as ended and gives no lines, so callers must check for emptiness.
  // "a\r\n\r\nb" gives "a", "" and "b", with the flag false.
  endsWithLineEnd = at == output.size();
  if (!endsWithLineEnd) lines.push_back(output.substr(at));
  return lines;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
  // The size test comes first because the unsigned subtraction would wrap on a shorter text.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

std::string ConversionLine(std::int32_t value) {
  const std::string gap = "    ";
  // Room for eight hexadecimal digits and the terminating zero.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(value));
  // Division truncates toward zero and the remainder keeps the value's sign: -1536 gives -1 K with
  // -512 left, 0 M with -1536 left, and FFFFFA00.
  return NumberItem(value) + gap + NumberItem(value / 1024) + "K :" + NumberItem(value % 1024) +
         gap + NumberItem(value / 1048576) + "M :" + NumberItem(value % 1048576) + gap + hex;
}

bool IsEndOfInputReport(std::string_view line) {
  constexpr std::string_view kStart = "Error 62 occurred in module VALSCOPE at address 0001:";
  return StartsWith(line, kStart) && line.size() == kStart.size() + 4 &&
         line.find_first_not_of("0123456789ABCDEF", kStart.size()) == std::string_view::npos;
}

const std::string& EndOfInputReport() {
  static const std::string kReport = [] {
    VirtualPlatform vp;
    vp.RedirectBoth();
    const std::string output = test::RunProgram(vp).output;
    bool endsWithLineEnd = false;
    const auto lines = Lines(output, endsWithLineEnd);
    // Copied into a string because the views die with the local output.
    std::string report = endsWithLineEnd && !lines.empty() ? std::string(lines.back()) : "";
    Expect(IsEndOfInputReport(report), "an empty input ends with the report of error 62");
    return report;
  }();
  return kReport;
}

Transcript ReadTranscript(const std::string& output) {
  bool endsWithLineEnd = false;
  const std::vector<std::string_view> lines = Lines(output, endsWithLineEnd);
  Expect(lines.size() >= 3 && lines[0] == kBanner1 && lines[1] == kBanner2,
         "the output starts with the banner and a prompt");
  Transcript transcript;
  const std::size_t count = lines.size();
  // At the top of each round, at is the index of an expected prompt and is below count; the check
  // at the bottom keeps this true.
  for (std::size_t at = 2;;) {
    Expect(StartsWith(lines[at], kPrompt), "each line read follows a prompt");
    if (at + 1 == count) {
      // The last line: a zero entry ended the run, or a break cut it short.
      transcript.ending = endsWithLineEnd ? Ending::kZeroEntry : Ending::kBreak;
      Expect(endsWithLineEnd || EndsWith(lines[at], kBreak),
             "a run ends after a line end or a break");
      return transcript;
    }
    const std::string_view after = lines[at + 1];
    if (after == EndOfInputReport()) {
      Expect(at + 2 == count && endsWithLineEnd, "nothing follows the report");
      transcript.ending = Ending::kEndOfInput;
      return transcript;
    }
    if (const auto value = ConvertedValue(after)) {
      Expect(*value != 0, "zero is never converted");
      // The empty line is followed by another prompt, so a conversion at index 2 moves on to 5.
      Expect(at + 2 < count && lines[at + 2].empty(), "an empty line follows a conversion");
      transcript.attempts.push_back({Attempt::kConverted, *value});
      at += 3;
    } else if (after.empty() && at + 2 < count && lines[at + 2] == kRedo) {
      transcript.attempts.push_back({Attempt::kRedone});
      at += 3;
    } else if (after.empty() && at + 3 < count && lines[at + 2].empty() && lines[at + 3] == kRedo) {
      // This form has one more empty line before the redo text, hence four lines instead of three.
      transcript.attempts.push_back({Attempt::kRedoneAfterError});
      at += 4;
    } else {
      // The throw also ends the loop, which would otherwise repeat with at unchanged.
      Expect(false, "a prompt line is followed by a conversion, a redo or the end");
    }
    Expect(at < count, "a prompt follows a conversion or a redo");
  }
}

}  // namespace valscope::fuzz
