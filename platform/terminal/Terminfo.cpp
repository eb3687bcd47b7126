#include "platform/terminal/Terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstdint>

namespace valscope::terminfo {
namespace {

class LoadedEntry final : public Entry {
 public:
  std::optional<std::string> String(const char* name) const override {
    const char* value = tigetstr(name);
    // A name that is no string capability comes back as the address -1.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return std::nullopt;
    return std::string(value);
  }
  int Number(const char* name) const override {
    const int value = tigetnum(name);
    return value >= 0 ? value : -1;
  }
  bool Flag(const char* name) const override { return tigetflag(name) > 0; }
};

}  // namespace

bool ReadEntry(const std::string& type, void (*call)(const Entry&, void*), void* context) {
  if (type.empty()) return false;
  TERMINAL* const previous = cur_term;
  int status = 0;
  // With the status asked for, a missing entry is reported here, not printed.
  if (setupterm(type.c_str(), -1, &status) != OK) {
    set_curterm(previous);
    return false;
  }
  TERMINAL* const loaded = cur_term;
  call(LoadedEntry{}, context);
  set_curterm(previous);
  del_curterm(loaded);
  return true;
}

std::string Expand(const std::string& capability, int p1, int p2) {
  const char* expanded = tiparm(capability.c_str(), p1, p2);
  return expanded != nullptr ? std::string(expanded) : std::string();
}

}  // namespace valscope::terminfo
