// Reads back what the program wrote to redirected standard output: the
// banner, then for each line read one prompt line and what followed it (a
// conversion line, a redo, or the end of the run). Anything that does not
// have one of these forms is a broken property.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace valscope::fuzz {

// One line that the program read, and what it made of it.
struct Attempt {
  enum Kind { kConverted, kRedone, kRedoneAfterError };
  Kind kind;
  std::int32_t value = 0;  // kConverted: the value on the conversion line
};

enum class Ending { kZeroEntry, kBreak, kEndOfInput };

struct Transcript {
  std::vector<Attempt> attempts;  // the lines read before the one that ended the run
  Ending ending = Ending::kZeroEntry;
};

// The conversion line of a value, exactly as the program prints it.
std::string ConversionLine(std::int32_t value);

// Whether the line is the report of the end of redirected input, "Error 62
// occurred in module VALSCOPE at address 0001:OOOO", for any offset.
bool IsEndOfInputReport(std::string_view line);

// That report as the program gives it for an empty input, with the offset of
// the converter's input statement.
const std::string& EndOfInputReport();

// Throws FuzzFailure when the output does not follow the program's forms.
Transcript ReadTranscript(const std::string& output);

}  // namespace valscope::fuzz
