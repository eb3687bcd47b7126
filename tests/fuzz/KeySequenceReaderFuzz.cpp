// Fuzz target: the terminal's key sequence reader over any bytes. The bytes
// are read at once, byte by byte and in pieces of random size, each time
// followed by the end of the short wait: every way must give the same units
// and the same answers and leave nothing held, so that the way the reads
// happen to split a sequence changes nothing. Each unit is well formed, a
// byte that begins no sequence is that byte, a cursor report is taken only
// while a question is outstanding, and the other answers only come from a
// private CSI sequence.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/KeySequenceReader.h"
#include "platform/terminal/TerminalKeys.h"
#include "tests/fuzz/FuzzTargets.h"
#include "tests/support/TypedBytes.h"

namespace valscope::fuzz {
namespace {

// The settings that the first byte picks.
struct Settings {
  bool utf8 = false;
  int cursorQuestions = 0;                        // 0 to 3
  std::vector<TerminalKeySequence> terminalKeys;  // a terminal's own, or none
};

Settings SettingsOf(std::uint8_t first) {
  Settings settings;
  settings.utf8 = (first & 0x01) != 0;
  settings.cursorQuestions = (first >> 1) & 0x03;
  // Sequences of the entries that differ from the common families: vt100's
  // F5 to F7, the Linux console's function keys and Shift+Tab, a sequence
  // that the common families read as another key (the entry comes first),
  // and one that they read as no key. As in the entries the program meets,
  // each ends in a final byte and none begins another.
  if ((first & 0x08) != 0) {
    settings.terminalKeys = {
        {"\x1bOt", TableCapability("kf5")},   {"\x1bOu", TableCapability("kf6")},
        {"\x1bOv", TableCapability("kf7")},   {"\x1b[[A", TableCapability("kf1")},
        {"\x1b\t", TableCapability("kcbt")},  {"\x1b[11~", TableCapability("kf2")},
        {"\x1b[99~", TableCapability("kDC5")}};
  }
  return settings;
}

// All that one reading of the bytes gave.
struct Reading {
  std::vector<KeyToken> tokens;
  TerminalAnswers answers;
  std::optional<CursorPosition> cursorReport;
  bool reportStillOutstanding = false;
  bool operator==(const Reading&) const = default;
};

void Take(KeySequenceReader& reader, Reading& reading) {
  while (const std::optional<KeyToken> token = reader.Next()) reading.tokens.push_back(*token);
  if (const std::optional<CursorPosition> report = reader.TakeCursorReport())
    reading.cursorReport = report;
}

// Reads the bytes in the pieces that piece() sizes, then ends the wait.
template <typename PieceSize>
Reading Read(const Settings& settings, std::string_view bytes, PieceSize piece) {
  KeySequenceReader reader(settings.utf8);
  reader.UseTerminalKeys(settings.terminalKeys);
  for (int i = 0; i < settings.cursorQuestions; ++i) reader.ExpectCursorReport();
  Reading reading;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t count = std::min(piece(), bytes.size() - at);
    reader.Feed(test::TypedBytes(bytes.substr(at, count)));
    Take(reader, reading);
    at += count;
  }
  reader.Timeout();
  Take(reader, reading);
  Expect(!reader.Pending(), "nothing is held after the wait has run out");
  reading.answers = reader.Answers();
  reading.reportStillOutstanding = reader.CursorReportOutstanding();
  return reading;
}

bool IsFinal(char32_t c) {
  return c >= 0x40 && c <= 0x7E;
}

void ExpectWellFormed(const Settings& settings, const KeyToken& token, std::size_t size) {
  using Kind = KeyToken::Kind;
  switch (token.kind) {
    case Kind::kByte:
      Expect(token.code == kEscapeByte || token.code < (settings.utf8 ? 0x80u : 0x100u),
             "a byte from 128 up is a byte only where the terminal is not UTF-8");
      break;
    case Kind::kCharacter:
      Expect(settings.utf8 && token.code >= 0x80 && token.code <= 0x10FFFF,
             "a character is a UTF-8 code point from 128 up");
      break;
    case Kind::kAlt:
      Expect(token.code < 0x80, "Alt comes with a byte below 128");
      break;
    case Kind::kCsi:
      Expect(IsFinal(token.code) || token.code == '$', "a CSI sequence ends in its final byte");
      Expect(token.params.count <= size, "no more parameters than bytes");
      break;
    case Kind::kSs3:
      Expect(IsFinal(token.code), "an SS3 sequence ends in its final byte");
      Expect(token.params.count <= size, "no more parameters than bytes");
      break;
    case Kind::kConsoleFunction:
      Expect(IsFinal(token.code), "the Linux console's function key ends in its final byte");
      break;
    case Kind::kTerminalKey:
      Expect(std::any_of(settings.terminalKeys.begin(), settings.terminalKeys.end(),
                         [&token](const TerminalKeySequence& key) {
                           return key.capability.key == token.key;
                         }),
             "a terminal key is one of the entry's");
      break;
  }
}

}  // namespace

int FuzzKeySequenceReader(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Settings settings = SettingsOf(data[0]);
  std::minstd_rand random(data[0] >> 4);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const Reading atOnce = Read(settings, bytes, [&bytes] { return bytes.size(); });
  const Reading oneByOne = Read(settings, bytes, [] { return std::size_t{1}; });
  const Reading inPieces = Read(settings, bytes, [&random] {
    return std::uniform_int_distribution<std::size_t>(1, 8)(random);
  });
  Expect(oneByOne == atOnce, "bytes read one by one give what bytes read at once give");
  Expect(inPieces == atOnce, "bytes read in pieces give what bytes read at once give");

  Expect(atOnce.tokens.size() <= bytes.size(), "no byte gives more than one unit");
  for (const KeyToken& token : atOnce.tokens) ExpectWellFormed(settings, token, bytes.size());
  const bool plain = std::none_of(bytes.begin(), bytes.end(), [&settings](char c) {
    const auto b = static_cast<std::uint8_t>(c);
    return b == kEscapeByte || (settings.utf8 && b >= 0x80);
  });
  if (plain) {
    Expect(atOnce.tokens.size() == bytes.size(), "a byte that begins no sequence is one unit");
    for (std::size_t i = 0; i < atOnce.tokens.size(); ++i) {
      Expect(atOnce.tokens[i].kind == KeyToken::Kind::kByte &&
                 atOnce.tokens[i].code == static_cast<std::uint8_t>(bytes[i]),
             "a byte that begins no sequence is that byte");
    }
  }
  Expect(settings.cursorQuestions > 0 || !atOnce.cursorReport,
         "a cursor report is an answer only while a question is outstanding");
  Expect(settings.cursorQuestions > 0 || !atOnce.reportStillOutstanding,
         "no question is outstanding that was not asked");
  const bool privateCsi = bytes.find("\x1b[?") != std::string_view::npos;
  Expect(privateCsi || (!atOnce.answers.deviceAttributes && !atOnce.answers.enhancement),
         "the answers come only from private CSI sequences");
  return 0;
}

}  // namespace valscope::fuzz
