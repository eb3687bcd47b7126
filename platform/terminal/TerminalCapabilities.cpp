/*
 * Turns a terminal type into the byte strings that drive it. A type's terminfo entry, or a
 * built-in subset where there is none, fills the raw capability strings. ExpandFixed then turns
 * those without parameters into a table of ready sequences. The public methods return from that
 * table, or expand a parameterised string on each call. A capability that is absent comes out as
 * an empty string, so callers test for emptiness before they rely on a sequence.
 */
#include "platform/terminal/TerminalCapabilities.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/os2/Os2Services.h"
#include "platform/terminal/TerminalKeys.h"
#include "platform/terminal/Terminfo.h"

namespace valscope {
namespace {

// The terminal types whose entries describe terminals of the xterm family:
// they ignore a question they do not know, so the keyboard protocol and the
// device attributes may be asked. Entries with xterm's own XT flag count too.
constexpr std::array<std::string_view, 10> kQuestionFamilies = {
    "xterm",     "tmux",    "screen",  "kitty",   "foot",
    "alacritty", "wezterm", "ghostty", "contour", "vte"};

// The cursor style parameter of Ss for a steady block.
constexpr int kSteadyBlockStyle = 2;

// Removes the padding ("$<5>", "$<2*/>") that terminfo puts in the strings
// of slow terminals: the delays are for the sender to keep, not bytes.
std::string WithoutPadding(std::string text) {
  // The search resumes at the same index, because the erase has moved the following text there.
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    // An unterminated "$<" stays in the text as it is; going on would find it again without end.
    if (end == std::string::npos) break;
    text.erase(at, end + 1 - at);
  }
  return text;
}

// The ANSI colour number of each colour of the PC palette (blue and red,
// cyan and brown swap places).
int AnsiColour(int pc) {
  static const int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The mask drops the bright bit, so bright red, 12, becomes 4 and gives ANSI 1.
  return table[pc & 7];
}

}  // namespace

// An entry that is found is returned even if it lacks cursor addressing; CanBeScreen tells the
// caller so.
std::optional<TerminalCapabilities> TerminalCapabilities::FromTerminfo(const std::string& type) {
  TerminalCapabilities c;
  const bool found = terminfo::Read(type, [&c, &type](const terminfo::Entry& entry) {
    c.name_ = type;
    c.cup_ = entry.String("cup");
    c.cuu1_ = entry.String("cuu1");
    c.cud1_ = entry.String("cud1");
    c.cuf_ = entry.String("cuf");
    c.cr_ = entry.String("cr");
    c.csr_ = entry.String("csr");
    c.ind_ = entry.String("ind");
    c.el_ = entry.String("el");
    c.dl_ = entry.String("dl");
    c.sc_ = entry.String("sc");
    c.rc_ = entry.String("rc");
    c.sgr0_ = entry.String("sgr0");
    c.rev_ = entry.String("rev");
    c.bold_ = entry.String("bold");
    c.blink_ = entry.String("blink");
    c.setaf_ = entry.String("setaf");
    c.setab_ = entry.String("setab");
    c.civis_ = entry.String("civis");
    c.cnorm_ = entry.String("cnorm");
    c.cvvis_ = entry.String("cvvis");
    c.ss_ = entry.String("Ss");
    c.se_ = entry.String("Se");
    c.u7_ = entry.String("u7");
    c.bel_ = entry.String("bel");
    // A negative number counts as no colours, which sends Attribute down its monochrome branch.
    c.colours_ = std::max(entry.Number("colors"), 0);
    c.autoMargins_ = entry.Flag("am");
    c.delayedWrap_ = entry.Flag("xenl");
    c.keyboardQuestions_ = entry.Flag("XT");
    for (std::string_view family : kQuestionFamilies) {
      // A bare prefix is enough here, and a match only adds to the XT flag, never clears it.
      if (type.starts_with(family)) c.keyboardQuestions_ = true;
    }
    for (const KeyCapability& capability : kKeyCapabilities) {
      std::optional<std::string> sequence = entry.String(capability.name);
      if (sequence && IsKeySequence(*sequence))
        c.keys_.push_back({std::move(*sequence), capability});
    }
    // These rows go in after the entry's own, so Keys() may hold two sequences for one key.
    for (const FamilyKeySequence& row : kFamilyKeySequences) {
      if (IsOfFamily(type, row.family)) c.keys_.push_back({std::string(row.bytes), row.capability});
    }
  });
  if (!found) return std::nullopt;
  // This must follow the reading of all the strings, since the table is not refreshed later.
  c.ExpandFixed();
  return c;
}

TerminalCapabilities TerminalCapabilities::CommonSubset() {
  TerminalCapabilities c;
  c.name_ = "vt100 subset";
  // The %i makes the 0-based parameters 1-based: row 0, column 0 gives ESC [ 1 ; 1 H.
  c.cup_ = "\x1b[%i%p1%d;%p2%dH";
  c.cuu1_ = "\x1b[A";
  c.cud1_ = "\n";
  c.cuf_ = "\x1b[%p1%dC";
  c.cr_ = "\r";
  c.csr_ = "\x1b[%i%p1%d;%p2%dr";
  c.ind_ = "\n";
  c.el_ = "\x1b[K";
  c.dl_ = "\x1b[%p1%dM";
  // The literal is split because \x1b7 would be read as one longer hex escape.
  c.sc_ =
      "\x1b"
      "7";
  c.rc_ =
      "\x1b"
      "8";
  c.sgr0_ = "\x1b[m";
  c.rev_ = "\x1b[7m";
  c.bold_ = "\x1b[1m";
  c.blink_ = "\x1b[5m";
  c.setaf_ = "\x1b[3%p1%dm";
  c.setab_ = "\x1b[4%p1%dm";
  // With 8 colours rather than 16, a bright foreground is sent as bold plus the base colour.
  c.colours_ = 8;
  c.civis_ = "\x1b[?25l";
  c.cnorm_ = "\x1b[?25h";
  c.u7_ = "\x1b[6n";
  c.bel_ = "\a";
  c.autoMargins_ = true;
  c.delayedWrap_ = true;
  c.ExpandFixed();
  return c;
}

TerminalCapabilities TerminalCapabilities::ForType(const char* type) {
  // A null pointer must not reach FromTerminfo, whose std::string parameter would be built from
  // it.
  if (type != nullptr) {
    if (std::optional<TerminalCapabilities> entry = FromTerminfo(type)) return *entry;
  }
  return CommonSubset();
}

std::string TerminalCapabilities::Expand(const Capability& c, int p1, int p2) {
  if (!Has(c)) return {};
  if (c->find('%') == std::string::npos) return WithoutPadding(*c);
  return WithoutPadding(terminfo::Expand(*c, p1, p2));
}

// Carriage return and line feed fall back to the plain control characters; the others stay empty
// when the entry lacks them.
void TerminalCapabilities::ExpandFixed() {
  const auto set = [this](Sequence s, std::string text) {
    fixed_[static_cast<std::size_t>(s)] = std::move(text);
  };
  set(Sequence::CarriageReturn, Has(cr_) ? Expand(cr_) : std::string("\r"));
  set(Sequence::CursorUp, Expand(cuu1_));
  set(Sequence::CursorDown, Expand(cud1_));
  set(Sequence::LineFeed, Has(ind_) ? Expand(ind_) : std::string("\n"));
  set(Sequence::EraseToEndOfLine, Expand(el_));
  set(Sequence::SaveCursor, Expand(sc_));
  set(Sequence::RestoreCursor, Expand(rc_));
  set(Sequence::AttributesOff, Expand(sgr0_));
  set(Sequence::Reverse, Expand(rev_));
  set(Sequence::Bold, Expand(bold_));
  set(Sequence::Blink, Expand(blink_));
  set(Sequence::CursorHidden, Expand(civis_));
  set(Sequence::CursorNormal, Expand(cnorm_));
  // The visible cursor comes first in both cases, so insert mode also shows a cursor that was
  // hidden.
  if (SetsCursorStyle()) {
    set(Sequence::CursorInsert, Expand(cnorm_) + Expand(ss_, kSteadyBlockStyle));
  } else {
    set(Sequence::CursorInsert, Expand(cnorm_) + Expand(cvvis_));
  }
  set(Sequence::CursorStyleReset, SetsCursorStyle() ? Expand(se_) : std::string());
  set(Sequence::Bell, Expand(bel_));
  set(Sequence::CursorPositionQuery, Expand(u7_));
  // Measured on the expanded bytes: the common subset's ESC [ 1 ; 1 H gives 6.
  shortestAddress_ = CursorAddress(0, 0).size();
}

std::string TerminalCapabilities::CursorAddress(int row, int column) const {
  return Expand(cup_, row, column);
}

std::string TerminalCapabilities::CursorRight(int columns) const {
  return Expand(cuf_, columns);
}

// Setting the region homes the cursor on VT100-like terminals, hence the save and restore. For 24
// rows the parameters are 0 and 23, which the subset's %i sends as 1;24.
std::string TerminalCapabilities::WholeScrollRegionKeepingCursor(int rows) const {
  if (!Has(csr_)) return {};
  return KeepingCursor(Expand(csr_, 0, rows - 1));
}

std::string TerminalCapabilities::LineFeeds(int lines) const {
  std::string out;
  for (int i = 0; i < lines; ++i) out += LineFeed();
  return out;
}

std::string TerminalCapabilities::DeleteLines(int lines) const {
  return Expand(dl_, lines);
}

// Starts from attributes off, so nothing of the previous attribute remains. For 0x1F, white on
// blue, an 8-colour entry gets bold, setaf 7 and setab 4; a 16-colour one gets setaf 15 and setab
// 4 without bold.
std::string TerminalCapabilities::Attribute(std::uint8_t attr) const {
  std::string out = Fixed(Sequence::AttributesOff);
  if (attr == ATTR_NORMAL) return out;
  if (attr == ATTR_REVERSE) return out + Fixed(Sequence::Reverse);
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  // Both colour strings are needed; an entry with only one is treated as having no colours.
  if (Has(setaf_) && Has(setab_) && colours_ >= 8) {
    const bool bright = foreground >= 8;
    if (bright && colours_ < 16) out += Fixed(Sequence::Bold);
    out += Expand(setaf_, AnsiColour(foreground) + (bright && colours_ >= 16 ? 8 : 0));
    out += Expand(setab_, AnsiColour(background));
  } else {
    // Without colours: a coloured background shows as reverse video, a
    // bright foreground as bold.
    if (background != 0) out += Fixed(Sequence::Reverse);
    if (foreground >= 8) out += Fixed(Sequence::Bold);
  }
  // Reached in both branches; 0xF0 differs from ATTR_REVERSE, so it passes through here and
  // blinks.
  if ((attr & 0x80) != 0) out += Fixed(Sequence::Blink);
  return out;
}

std::string TerminalCapabilities::HarmlessQuestion(std::string_view question) const {
  return KeepingCursor(question);
}

std::string TerminalCapabilities::KeepingCursor(std::string_view bytes) const {
  // Both halves are required: a save without a restore would leave the cursor wherever the bytes
  // put it. The bytes are then dropped altogether.
  if (!HasFixed(Sequence::SaveCursor) || !HasFixed(Sequence::RestoreCursor)) return {};
  return Fixed(Sequence::SaveCursor) + std::string(bytes) + Fixed(Sequence::RestoreCursor);
}

}  // namespace valscope
