// The calls of the terminfo library, in a file of their own: its header
// defines a macro for every capability name (lines, columns, bell, ...),
// which must not reach the rest of the program.
#pragma once

#include <optional>
#include <string>

namespace valscope::terminfo {

// A loaded terminfo entry.
class Entry {
 public:
  // The capability of that name, if the entry has it.
  virtual std::optional<std::string> String(const char* name) const = 0;
  // -1 when absent.
  virtual int Number(const char* name) const = 0;
  virtual bool Flag(const char* name) const = 0;

 protected:
  ~Entry() = default;
};

// The implementation behind Read.
bool ReadEntry(const std::string& type, void (*call)(const Entry&, void*), void* context);

// Reads the entry of a terminal type and calls the reader with it while it is
// loaded; false when terminfo has no entry for the type.
template <typename Reader>
bool Read(const std::string& type, Reader&& reader) {
  return ReadEntry(
      type, [](const Entry& entry, void* context) { (*static_cast<Reader*>(context))(entry); },
      &reader);
}

// Fills the parameters into a capability string of terminfo's syntax.
std::string Expand(const std::string& capability, int p1, int p2);

}  // namespace valscope::terminfo
