// The converter's calls carried out by RuntimeCalls and told, one by one, to
// an observer: for a test that follows the converter's calls. The converter's
// loop is instantiated for this door apart from the shipped one, so that the
// program's loop makes no test for an observer.
#pragma once

#include <cstdint>

#include "runtime/RuntimeCalls.h"

namespace valscope {

// Told of each call of the converter once the run time has carried it out
// (before, for EndProgram, which does not return), with the call's offset.
class CallObserver {
 public:
  virtual void Called(const char* operation, std::uint16_t site) = 0;

 protected:
  ~CallObserver() = default;
};

class ObservedCalls {
 public:
  using Site = RuntimeCalls::Site;

  ObservedCalls(Runtime& rt, CallObserver& observer) : calls_(rt), observer_(observer) {}
  ObservedCalls(const ObservedCalls&) = delete;
  ObservedCalls& operator=(const ObservedCalls&) = delete;

  void PrintItem(PrintEntryCode code, const PrintArg& item, Site site) {
    calls_.PrintItem(code, item, site);
    observer_.Called("PrintItem", site.offset);
  }
  void InputStatement(const StringDescriptor& prompt, InputFieldList fields, Site site) {
    calls_.InputStatement(prompt, fields, site);
    observer_.Called("InputStatement", site.offset);
  }
  void InputStore(TypeCode type, LongVariable variable, Site site) {
    calls_.InputStore(type, variable, site);
    observer_.Called("InputStore", site.offset);
  }
  void InputClose(Site site) {
    calls_.InputClose(site);
    observer_.Called("InputClose", site.offset);
  }
  bool LongCompare(Long left, Long right, Site site) {
    const bool equal = calls_.LongCompare(left, right, site);
    observer_.Called("LongCompare", site.offset);
    return equal;
  }
  Long LongDivide(Long dividend, Long divisor, Site site) {
    const Long quotient = calls_.LongDivide(dividend, divisor, site);
    observer_.Called("LongDivide", site.offset);
    return quotient;
  }
  Long LongRemainder(Long dividend, Long divisor, Site site) {
    const Long remainder = calls_.LongRemainder(dividend, divisor, site);
    observer_.Called("LongRemainder", site.offset);
    return remainder;
  }
  const StringDescriptor* HexText(Long value, Site site) {
    const StringDescriptor* text = calls_.HexText(value, site);
    observer_.Called("HexText", site.offset);
    return text;
  }
  [[noreturn]] void EndProgram(Site site) {
    observer_.Called("EndProgram", site.offset);
    calls_.EndProgram(site);
  }
  Long Value(LongVariable variable) const { return calls_.Value(variable); }

 private:
  RuntimeCalls calls_;
  CallObserver& observer_;
};

}  // namespace valscope
