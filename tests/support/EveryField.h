// Every field of a line scanned one after the other while a "," follows, as
// text, so that two ways of scanning the same line can be compared whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/input/FieldScanner.h"
#include "tests/arith/ArithTestSupport.h"

namespace valscope::test {

// For each field: what `tell` says of its value, then its next character and
// the position the scan left. A raised code ends the text. `scan` is called
// as scan(position, end of the line, value) and returns the next character.
template <typename Scan, typename Tell>
std::string EveryField(const std::string& text, Scan&& scan, Tell&& tell) {
  std::vector<std::uint8_t> line(text.begin(), text.end());
  line.push_back(0);
  const std::uint8_t* position = line.data();
  std::string fields;
  for (;;) {
    FieldValue value;
    std::uint8_t next = 0;
    try {
      next = scan(position, line.data() + text.size(), value);
    } catch (const arith_test::Raised& raised) {
      return fields + "raised " + std::to_string(raised.code);
    }
    fields += tell(value) + " next " + std::to_string(next) + " at " +
              std::to_string(position - line.data()) + "; ";
    if (next != ',') return fields;
  }
}

}  // namespace valscope::test
