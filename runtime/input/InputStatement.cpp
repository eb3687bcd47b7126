#include "runtime/input/InputStatement.h"

#include <cstring>
#include <stdexcept>

#include "runtime/frame/MessageTable.h"

namespace valscope {
void InputStatement::Run(const StringDescriptor& prompt, InputFieldList fields) {
  for (;;) {
    console_.WriteString(prompt);
    if (!(fields.Flags() & INPUT_NO_QUESTION)) {
      console_.WriteChar('?');
      console_.WriteChar(' ');
    }
    editor_.ReadLine();
    if (!(fields.Flags() & INPUT_KEEP_LINE)) console_.ConsoleEndInputLine();

    const Attempt attempt = ConvertLine(fields);
    if (attempt == Attempt::Done) break;
    if (attempt == Attempt::Trapped) {
      console_.NewLine();
      // The message for a trapped code; this program's table holds none.
      const std::uint16_t id = (trappedCode_ >> 8) == 0
                                   ? static_cast<std::uint16_t>(trappedCode_ + ERR_MESSAGE_OF_CODE)
                                   : trappedCode_;
      if (const auto text = MessageText(id)) {
        for (char c : *text) console_.WriteChar(static_cast<std::uint8_t>(c));
      }
    }
    RedoFromStart();
  }
  temps_.Release(&prompt);
  next_ = 0;
  pending_ = true;
}

// Inline in Run, its one caller, whatever else the compiler has to inline.
[[gnu::always_inline]] inline InputStatement::Attempt InputStatement::ConvertLine(
    InputFieldList fields) {
  held_ = 0;
  const std::uint16_t count = static_cast<std::uint16_t>(fields.Count() - 1);
  const std::uint8_t* position = editor_.Line();
  const std::uint8_t* const end = position + editor_.Length();
  const std::uint16_t level = temps_.Level();
  for (std::uint16_t field = 0; field < count; ++field) {
    // The scanner writes the value where it is kept: a copy of it would read
    // the whole union back right after one member was written (the store
    // rule, base/ShortCopy.h).
    // A failed attempt's values go with its redo. The list only grows, so
    // that a field's place is made once.
    if (field == values_.size()) values_.emplace_back();
    FieldValue& value = values_[field];
    held_ = static_cast<std::uint16_t>(field + 1);
    std::uint8_t next = 0;
    trap_.Arm();
    temps_.SetLevel(static_cast<std::uint16_t>(level + 1));
    try {
      next = scanner_.ScanField(position, end, fields.Type(field), value);
    } catch (const TrappedError& trapped) {
      temps_.SetLevel(level);
      trap_.Disarm();
      trappedCode_ = trapped.code;
      return Attempt::Trapped;
    }
    temps_.SetLevel(level);
    trap_.Disarm();
    const bool last = field + 1 == count;
    if (last ? next != 0 : next != ',') return Attempt::Redo;
  }
  return Attempt::Done;
}

void InputStatement::RedoFromStart() {
  console_.NewLine();
  const std::string_view text = *MessageText(MSG_REDO_FROM_START);
  for (char c : text) console_.WriteChar(static_cast<std::uint8_t>(c));
  console_.NewLine();
  temps_.ReleaseFromLevel(static_cast<std::uint16_t>(temps_.Level() + 1));
  held_ = 0;
}

void InputStatement::Store(TypeCode type, void* destination) {
  if (next_ >= held_) throw std::out_of_range("InputStatement::Store: no value left");
  const FieldValue& value = values_[next_++];
  switch (type) {
    case TYPE_INTEGER:
      std::memcpy(destination, &value.number.integer, sizeof value.number.integer);
      break;
    case TYPE_LONG:
      std::memcpy(destination, &value.number.longValue, sizeof value.number.longValue);
      break;
    case TYPE_SINGLE:
      std::memcpy(destination, &value.number.single, sizeof value.number.single);
      break;
    case TYPE_DOUBLE:
      std::memcpy(destination, &value.number.real, sizeof value.number.real);
      break;
    case TYPE_STRING:
      // The variable gets its own string; the field's temporary is released,
      // so it neither stays in use nor goes with a later attempt's release.
      temps_.Assign(*static_cast<StringDescriptor*>(destination), value.string);
      break;
  }
}

void InputStatement::Close() {
  if (!pending_) {
    print_.EndPrintStatement();
    return;
  }
  held_ = 0;
  next_ = 0;
  pending_ = false;
}

}  // namespace valscope
