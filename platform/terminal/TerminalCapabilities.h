// What one terminal type can do and the control sequences it takes, read
// from its terminfo entry: cursor addressing, the scroll region and how to
// scroll it, erasing, attributes and colours, the cursor's visibility and
// shape, the cursor position query, and the sequences its keys send. Every
// sequence the program sends to a terminal comes from here, so nothing is
// sent that the terminal's entry does not describe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/TerminalKeys.h"

namespace valscope {

class TerminalCapabilities {
 public:
  // The entry of the terminal type, when terminfo has one.
  static std::optional<TerminalCapabilities> FromTerminfo(const std::string& type);
  // The VT100 subset that the Linux console, xterm and tmux all share, for a
  // terminal type that terminfo does not know (or an unset TERM).
  static TerminalCapabilities CommonSubset();
  // The capabilities for a TERM value: its entry, else the common subset.
  static TerminalCapabilities ForType(const char* type);

  const std::string& Name() const { return name_; }

  // A terminal without cursor addressing (TERM=dumb, a printing terminal)
  // cannot be the screen.
  bool CanBeScreen() const { return Has(cup_); }
  // Writing the bottom right cell scrolls the screen (automatic margins
  // without the delayed wrap): that cell must not be written.
  bool BottomRightScrolls() const { return autoMargins_ && !delayedWrap_; }
  // Whether the terminal takes the questions for the keyboard protocol and
  // the device attributes harmlessly (terminals of the xterm family).
  bool TakesKeyboardQuestions() const { return keyboardQuestions_; }

  // Rows and columns are 0-based.
  std::string CursorAddress(int row, int column) const;
  std::string CarriageReturn() const;
  // One row up in the same column; empty when the entry has no such move.
  std::string CursorUp() const;
  // Columns to the right on the same row; empty when the entry has no such
  // move.
  std::string CursorRight(int columns) const;
  // The whole window as scroll region with the cursor kept where it is (the
  // cursor saved and restored around it); empty when the entry cannot.
  std::string WholeScrollRegionKeepingCursor(int rows) const;
  // Scrolls the region up by lines, with the cursor on its bottom row.
  std::string ScrollForward(int lines) const;
  // Line feeds, one a line (ind, else LF), with the cursor on the window's
  // last row: the rows that leave at the top go into the scrollback, which
  // every terminal keeps for a line feed and not always for CSI n S.
  std::string LineFeeds(int lines) const;
  std::string EraseToEndOfLine() const;
  // Deletes lines from the cursor's row on, the rows below moving up and
  // fresh blank rows coming in at the bottom; empty when the entry has none.
  std::string DeleteLines(int lines) const;
  // The sequence for a screen attribute, from any state: 7 (light grey on
  // black) is the terminal's own default colours, 0x70 reverse video, any
  // other the colours the entry offers (foreground in the low nibble,
  // background in bits 4 to 6, blink in bit 7).
  std::string Attribute(std::uint8_t attr) const;
  std::string CursorHidden() const;
  // The visible cursor, and the tall one of insert mode: a steady block where
  // the entry can both set a style (Ss) and reset it (Se), else the entry's
  // very visible cursor, which the normal one takes back.
  std::string CursorNormal() const;
  std::string CursorInsert() const;
  // What gives the cursor the terminal's own style back after CursorInsert
  // (Se); empty where CursorNormal already does.
  std::string CursorStyleReset() const;
  // A question that a terminal may not know, sent so that one that takes it
  // for a cursor move (some read CSI ? u as "restore cursor") leaves the
  // cursor where it was: between saving and restoring the cursor. Empty
  // where the entry cannot save and restore it: the question is not asked.
  std::string HarmlessQuestion(std::string_view question) const;
  // The audible bell; empty when the entry has none.
  std::string Bell() const;
  // The question for the cursor position, answered with ESC [ row ; col R;
  // empty when the entry has none.
  std::string CursorPositionQuery() const;

  // The sequences the terminal's keys send, each with the capability of the
  // terminal key table that it is sent for (kcuu1, kf1, kLFT5, ...) and so
  // with its key: those of the entry that are key sequences, and those that
  // the terminal's family sends beside its entry.
  const std::vector<TerminalKeySequence>& Keys() const { return keys_; }

 private:
  // A capability string in terminfo's syntax; absent when not set.
  using Capability = std::optional<std::string>;
  static bool Has(const Capability& c) { return c.has_value() && !c->empty(); }
  // The string with its parameters filled in and its padding removed.
  static std::string Expand(const Capability& c, int p1 = 0, int p2 = 0);
  // Insert mode sets the cursor's style with Ss, which Se takes back.
  bool SetsCursorStyle() const { return Has(ss_) && Has(se_); }

  std::string name_;
  Capability cup_, cuu1_, cuf_, cr_, csr_, ind_, indn_, el_, dl_, sc_, rc_;
  Capability sgr0_, rev_, bold_, blink_, setaf_, setab_;
  Capability civis_, cnorm_, cvvis_, ss_, se_, u7_, bel_;
  int colours_ = 0;
  bool autoMargins_ = false;
  bool delayedWrap_ = false;
  bool keyboardQuestions_ = false;
  std::vector<TerminalKeySequence> keys_;
};

}  // namespace valscope
