// What one terminal type can do and the control sequences it takes, read
// from its terminfo entry: cursor addressing, the scroll region and how to
// scroll it, erasing, attributes and colours, the cursor's visibility and
// shape, the cursor position query, and the sequences its keys send. Every
// sequence the program sends to a terminal comes from here, so nothing is
// sent that the terminal's entry does not describe.
#pragma once

#include <array>
#include <cstddef>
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
  // No cursor address is shorter than this (the one of the top left cell:
  // numbers only grow with the row and the column).
  std::size_t ShortestCursorAddress() const { return shortestAddress_; }
  const std::string& CarriageReturn() const { return Fixed(Sequence::CarriageReturn); }
  // One row up in the same column; empty when the entry has no such move.
  const std::string& CursorUp() const { return Fixed(Sequence::CursorUp); }
  // One row down, not from the window's last row; the column is kept or
  // not (a line feed may return the carriage too). Empty when the entry has
  // no such move.
  const std::string& CursorDown() const { return Fixed(Sequence::CursorDown); }
  // One line feed (ind, else LF), with the cursor on the window's last row:
  // the row that leaves at the top goes into the scrollback, which every
  // terminal keeps for a line feed and not always for CSI n S.
  const std::string& LineFeed() const { return Fixed(Sequence::LineFeed); }
  // Columns to the right on the same row; empty when the entry has no such
  // move.
  std::string CursorRight(int columns) const;
  // The whole window as scroll region with the cursor kept where it is (the
  // cursor saved and restored around it); empty when the entry cannot.
  std::string WholeScrollRegionKeepingCursor(int rows) const;
  // Line feeds, one a line, with the cursor on the window's last row.
  std::string LineFeeds(int lines) const;
  const std::string& EraseToEndOfLine() const { return Fixed(Sequence::EraseToEndOfLine); }
  // Deletes lines from the cursor's row on, the rows below moving up and
  // fresh blank rows coming in at the bottom; empty when the entry has none.
  std::string DeleteLines(int lines) const;
  // The sequence for a screen attribute, from any state: 7 (light grey on
  // black) is the terminal's own default colours, 0x70 reverse video, any
  // other the colours the entry offers (foreground in the low nibble,
  // background in bits 4 to 6, blink in bit 7).
  std::string Attribute(std::uint8_t attr) const;
  const std::string& CursorHidden() const { return Fixed(Sequence::CursorHidden); }
  // The visible cursor, and the tall one of insert mode: a steady block where
  // the entry can both set a style (Ss) and reset it (Se), else the entry's
  // very visible cursor, which the normal one takes back.
  const std::string& CursorNormal() const { return Fixed(Sequence::CursorNormal); }
  const std::string& CursorInsert() const { return Fixed(Sequence::CursorInsert); }
  // What gives the cursor the terminal's own style back after CursorInsert
  // (Se); empty where CursorNormal already does.
  const std::string& CursorStyleReset() const { return Fixed(Sequence::CursorStyleReset); }
  // A question that a terminal may not know, sent so that one that takes it
  // for a cursor move (some read CSI ? u as "restore cursor") leaves the
  // cursor where it was: between saving and restoring the cursor. Empty
  // where the entry cannot save and restore it: the question is not asked.
  std::string HarmlessQuestion(std::string_view question) const;
  // The audible bell; empty when the entry has none.
  const std::string& Bell() const { return Fixed(Sequence::Bell); }
  // The question for the cursor position, answered with ESC [ row ; col R;
  // empty when the entry has none.
  const std::string& CursorPositionQuery() const { return Fixed(Sequence::CursorPositionQuery); }

  // The sequences the terminal's keys send, each with the capability of the
  // terminal key table that it is sent for (kcuu1, kf1, kLFT5, ...) and so
  // with its key: those of the entry that are key sequences, and those that
  // the terminal's family sends beside its entry.
  const std::vector<TerminalKeySequence>& Keys() const { return keys_; }

 private:
  // The sequences without parameters, expanded once when the entry is read.
  enum class Sequence {
    CarriageReturn,
    CursorUp,
    CursorDown,
    LineFeed,
    EraseToEndOfLine,
    SaveCursor,
    RestoreCursor,
    AttributesOff,
    Reverse,
    Bold,
    Blink,
    CursorHidden,
    CursorNormal,
    CursorInsert,
    CursorStyleReset,
    Bell,
    CursorPositionQuery,
    Count,
  };
  // A capability string in terminfo's syntax; absent when not set.
  using Capability = std::optional<std::string>;
  static bool Has(const Capability& c) { return c.has_value() && !c->empty(); }
  // The string with its parameters filled in and its padding removed.
  static std::string Expand(const Capability& c, int p1 = 0, int p2 = 0);
  // Insert mode sets the cursor's style with Ss, which Se takes back.
  bool SetsCursorStyle() const { return Has(ss_) && Has(se_); }
  const std::string& Fixed(Sequence s) const { return fixed_[static_cast<std::size_t>(s)]; }
  bool HasFixed(Sequence s) const { return !Fixed(s).empty(); }
  // The bytes between saving and restoring the cursor, which stays where it
  // was; empty when the entry cannot save and restore it.
  std::string KeepingCursor(std::string_view bytes) const;
  // Fills the table of sequences without parameters from the capabilities.
  void ExpandFixed();

  std::string name_;
  Capability cup_, cuu1_, cud1_, cuf_, cr_, csr_, ind_, el_, dl_, sc_, rc_;
  Capability sgr0_, rev_, bold_, blink_, setaf_, setab_;
  Capability civis_, cnorm_, cvvis_, ss_, se_, u7_, bel_;
  std::array<std::string, static_cast<std::size_t>(Sequence::Count)> fixed_;
  std::size_t shortestAddress_ = 0;
  int colours_ = 0;
  bool autoMargins_ = false;
  bool delayedWrap_ = false;
  bool keyboardQuestions_ = false;
  std::vector<TerminalKeySequence> keys_;
};

}  // namespace valscope
