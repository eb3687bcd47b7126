// Lays out the sign, digits and exponent of a number as printed text: the
// fixed form while it needs no more digits than the type's precision, the
// exponent form otherwise.
#include "runtime/output/NumberLayout.h"

#include <cstdint>
#include <cstdlib>

namespace valscope {
namespace {

class TextWriter {
 public:
  explicit TextWriter(char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]) : buffer_(buffer) {}

  void Put(char c) { buffer_[length_++] = c; }
  void PutRepeated(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  void PutDigits(const DigitString& number, int from, int to) {
    for (int i = from; i < to; ++i) Put(number.digits[i]);
  }
  std::size_t Finish() {
    buffer_[length_] = '\0';
    return length_;
  }

 private:
  char (&buffer_)[NUMBER_TEXT_BUFFER_SIZE];
  std::size_t length_ = 0;
};

// digits × 10^e written with k = e + n digits before the point.
void PutFixed(TextWriter& out, const DigitString& number) {
  const int n = number.count;
  const int k = number.exponent + n;
  if (k <= 0) {
    out.Put('.');
    out.PutRepeated('0', -k);
    out.PutDigits(number, 0, n);
  } else if (k >= n) {
    out.PutDigits(number, 0, n);
    out.PutRepeated('0', k - n);
  } else {
    out.PutDigits(number, 0, k);
    out.Put('.');
    out.PutDigits(number, k, n);
  }
}

// d1.d2...dn, the exponent letter, its sign and at least two exponent digits.
void PutExponentForm(TextWriter& out, const DigitString& number, TypeCode type) {
  const int n = number.count;
  out.PutDigits(number, 0, 1);
  if (n > 1) {
    out.Put('.');
    out.PutDigits(number, 1, n);
  }
  out.Put(type == TYPE_DOUBLE ? 'D' : 'E');
  const int x = number.exponent + n - 1;
  out.Put(x < 0 ? '-' : '+');
  const int magnitude = std::abs(x);
  if (magnitude >= 100) out.Put(static_cast<char>('0' + magnitude / 100));
  out.Put(static_cast<char>('0' + magnitude / 10 % 10));
  out.Put(static_cast<char>('0' + magnitude % 10));
}

std::int32_t WholeValue(const NumericValue& value) {
  return value.type == TYPE_LONG ? value.longValue : value.integer;
}

bool IsWhole(const NumericValue& value) {
  return value.type == TYPE_LONG || value.type == TYPE_INTEGER;
}

}  // namespace

std::size_t LayOutNumber(const NumericValue& value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]) {
  if (IsWhole(value)) return LayOutWholeNumber(WholeValue(value), false, buffer);
  const DigitString number = NumberText(value);
  const int precision = PrecisionOf(value.type);
  TextWriter out(buffer);
  out.Put(number.sign);
  const int e = number.exponent;
  if (std::abs(e) <= precision && e + number.count <= precision) {
    PutFixed(out, number);
  } else {
    PutExponentForm(out, number, value.type);
  }
  return out.Finish();
}

std::size_t LayOutNumberItem(const NumericValue& value, char (&buffer)[NUMBER_TEXT_BUFFER_SIZE]) {
  if (IsWhole(value)) return LayOutWholeNumber(WholeValue(value), true, buffer);
  std::size_t length = LayOutNumber(value, buffer);
  buffer[length++] = ' ';
  buffer[length] = '\0';
  return length;
}

}  // namespace valscope
