// The input statement: shows the prompt, reads a line, splits it into fields
// and converts each; a line that does not fit is answered with "Redo from
// start" and read again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/Types.h"
#include "runtime/arith/TempStrings.h"
#include "runtime/frame/ErrorReport.h"
#include "runtime/input/FieldScanner.h"
#include "runtime/input/LineEditor.h"
#include "runtime/output/ConsoleDevice.h"
#include "runtime/output/PrintStatement.h"

namespace valscope {

enum InputFlags : std::uint8_t {
  INPUT_NO_QUESTION = 0x01,
  INPUT_KEEP_LINE = 0x02,
};

// The constant block that describes an input statement's fields: a 16-bit
// count (fields plus one), a flag byte and one TypeCode per field.
struct InputFieldList {
  const std::uint8_t* bytes;

  // The block's bytes for the fields' types: the count is the number of
  // fields plus one, little-endian.
  template <std::size_t N>
  static constexpr std::array<std::uint8_t, 3 + N> Make(std::uint8_t flags,
                                                        const TypeCode (&types)[N]) {
    std::array<std::uint8_t, 3 + N> block{};
    block[0] = static_cast<std::uint8_t>((N + 1) & 0xFF);
    block[1] = static_cast<std::uint8_t>((N + 1) >> 8);
    block[2] = flags;
    for (std::size_t i = 0; i < N; ++i) block[3 + i] = static_cast<std::uint8_t>(types[i]);
    return block;
  }

  std::uint16_t Count() const { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }
  std::uint8_t Flags() const { return bytes[2]; }
  TypeCode Type(std::uint16_t field) const { return static_cast<TypeCode>(bytes[3 + field]); }
};

class InputStatement {
 public:
  // console: the statement's device. trap: armed around each field's
  // conversion. temps: the temporary level, the release of a failed attempt's
  // temporaries and the string assignment. print: the end of a print
  // statement, which Close does when no values are pending.
  InputStatement(ConsoleDevice& console, LineEditor& editor, FieldScanner& scanner,
                 InputErrorTrap& trap, TempStrings& temps, PrintStatement& print)
      : console_(console),
        editor_(editor),
        scanner_(scanner),
        trap_(trap),
        temps_(temps),
        print_(print) {}

  void Run(const StringDescriptor& prompt, InputFieldList fields);
  // Moves the next value into the variable at destination: the number's
  // bytes, or for TYPE_STRING the string assignment to the StringDescriptor
  // there.
  void Store(TypeCode type, void* destination);
  void Close();

  bool Pending() const { return pending_; }

 private:
  // The outcome of one attempt at converting the line.
  enum class Attempt { Done, Redo, Trapped };
  Attempt ConvertLine(InputFieldList fields);
  void RedoFromStart();

  ConsoleDevice& console_;
  LineEditor& editor_;
  FieldScanner& scanner_;
  InputErrorTrap& trap_;
  TempStrings& temps_;
  PrintStatement& print_;
  // The values of the fields converted last: the first held_ of values_.
  std::vector<FieldValue> values_;
  std::uint16_t held_ = 0;
  std::uint16_t next_ = 0;
  bool pending_ = false;
  std::uint16_t trappedCode_ = 0;
};

}  // namespace valscope
