#include "platform/terminal/TerminalSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace valscope {
namespace {

// How long the terminal has to answer a question, and how long a key reader
// that holds the start of a sequence waits for its rest.
constexpr int kAnswerWaitMs = 200;
constexpr int kSequenceWaitMs = 50;
// How long a terminal that has answered the cursor question before, in time
// or late, has to answer it again: it will answer (over a slow link, or on a
// loaded machine, after the short wait), and a screen placed without the
// answer after a change of size pushes the whole window into the history.
constexpr int kAnsweringTerminalWaitMs = 2000;
// How long a change of the window's size waits for the next one of a run
// (a window edge dragged).
constexpr int kResizeSettleMs = 40;
// A cursor address beyond any window: the terminal stops the cursor at its
// last row and column.
constexpr int kFarthestCell = 9998;

// Asks whether the terminal offers the progressive keyboard enhancement,
// then for the primary device attributes, which every terminal of the xterm
// family answers: an offer comes before that answer or not at all. Both go
// out between saving and restoring the cursor (some terminals take CSI ? u
// for "restore cursor").
constexpr std::string_view kEnhancementQuery = "\x1b[?u\x1b[c";

constexpr std::size_t kTerminalBlock = 16384;

TerminalCapabilities CapabilitiesOf(const std::optional<std::string>& type) {
  return type ? TerminalCapabilities::ForType(type->c_str()) : TerminalCapabilities::CommonSubset();
}

}  // namespace

// A session left alone puts off reading the entry: the terminal is opened,
// as a screen's is, and the entry is read at the first use of the screen or
// the keyboard.
TerminalSession::TerminalSession(const TerminalSessionOptions& options)
    : TerminalSession(options, options.path != nullptr && options.standardHandleIsTerminal
                                   ? std::optional(CapabilitiesOf(options.type))
                                   : std::nullopt) {}

TerminalSession::TerminalSession(const TerminalSessionOptions& options,
                                 std::optional<TerminalCapabilities> capabilities)
    : terminal_((capabilities ? capabilities->CanBeScreen()
                              : options.path != nullptr && !options.standardHandleIsTerminal)
                    ? options.path
                    : ""),
      output_(terminal_.Fd(), kTerminalBlock),
      stopProcess_(options.stopProcess),
      keys_(options.utf8),
      leftAlone_(!options.standardHandleIsTerminal),
      typeIsTeletype_(capabilities && !capabilities->CanBeScreen()),
      type_(options.type),
      utf8_(options.utf8),
      adoptCharacterSet_(options.adoptCharacterSet),
      sharedWithReader_(options.sharedWithReader),
      entryPutOff_(!capabilities && terminal_.IsOpen()) {
  if (capabilities && terminal_.IsOpen()) MakeScreen(std::move(*capabilities));
}

void TerminalSession::MakeScreen(TerminalCapabilities capabilities) {
  keys_.UseTerminalKeys(capabilities.Keys());
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  terminal_.Size(columns, rows);
  renderer_.emplace(std::move(capabilities), columns, rows,
                    utf8_ ? GlyphSet::Utf8 : GlyphSet::Ascii);
  if (sharedWithReader_) {
    renderer_->ShareWithOthers();
    terminal_.KeepLineEnds();
  }
  PrepareGeneralEnding();
}

// An entry without cursor addressing leaves the session without a screen, as
// when it is read at the start: the terminal stays open but is never used.
void TerminalSession::ReadPutOffEntry() {
  entryPutOff_ = false;
  // Nothing has been read from the terminal yet: the keys start anew in the
  // locale's character set.
  if (adoptCharacterSet_ != nullptr) {
    utf8_ = adoptCharacterSet_();
    keys_ = KeyDecoder(utf8_);
  }
  TerminalCapabilities capabilities = CapabilitiesOf(type_);
  if (capabilities.CanBeScreen()) MakeScreen(std::move(capabilities));
}

void TerminalSession::CheckWindow() {
  CheckWindow(StopPoint::BetweenRows);
}

void TerminalSession::CheckWindow(StopPoint point) {
  if (!renderer_) return;
  const auto stopDue = [&] {
    return terminal_.StopAsked() && (point == StopPoint::Anywhere || BetweenRows());
  };
  // A stop asked for while the window is followed (during its questions)
  // is taken before the screen is drawn on.
  do {
    if (stopDue()) TakeStop();
    FollowWindow();
  } while (stopDue());
}

bool TerminalSession::BetweenRows() const {
  if (!renderer_->HasDrawn()) return true;
  const ScreenModel& screen = renderer_->Screen();
  constexpr std::string_view kBlankCells{" \0", 2};
  return screen.CursorColumn() == 0 &&
         screen.RowText(screen.CursorRow()).find_first_not_of(kBlankCells) == std::string::npos;
}

void TerminalSession::FollowWindow() {
  const bool continued = terminal_.TakeContinued();
  const bool resized = terminal_.TakeResized();
  if (!continued && !resized) return;
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  terminal_.Size(columns, rows);
  const bool newSize = columns != renderer_->WindowColumns() || rows != renderer_->WindowRows();
  // Whoever stopped the process, the shell may have set its own mode meanwhile.
  if (continued) terminal_.Resume();
  if (!renderer_->HasDrawn()) {
    // The shell has written meanwhile: the terminal's cursor, when it was
    // asked before, is asked again, so that the run starts below the shell's
    // lines.
    if (continued && renderer_->TerminalCursorRow()) AskCursorForTheRenderer();
    if (newSize) renderer_->Resize(columns, rows, std::nullopt);  // placed when it first draws
    PrepareGeneralEnding();
    return;
  }
  if (continued) {
    // The shell has written below the run while it was stopped: the run
    // goes on from where the terminal's cursor is now.
    const std::optional<CursorPosition> at = AskCursorAgain();
    renderer_->Reanchor(columns, rows, at ? std::optional(at->row) : std::nullopt,
                        at ? at->column : 0);
  } else if (newSize) {
    // The terminal has moved the rows by its own rules: its cursor, parked
    // on a known cell, tells by how many. A window edge being dragged sends
    // a run of changes: the question waits until they stop.
    renderer_->PlaceTerminalCursor();
    SendDrawn();
    output_.Flush();
    AwaitLastResize();
    const std::optional<CursorPosition> at = AskCursorAgain();
    // A multiplexer resizes its own screen at once and tells the process
    // later, size after size: the screen's real size is where a cursor sent
    // beyond its last cell stops.
    if (at) {
      if (const std::optional<CursorPosition> corner = AskFarthestCell(*at)) {
        columns = static_cast<std::uint16_t>(corner->column + 1);
        rows = static_cast<std::uint16_t>(corner->row + 1);
      }
    }
    if (columns == renderer_->WindowColumns() && rows == renderer_->WindowRows() && at &&
        renderer_->TerminalCursorRow() == at->row) {
      return;  // as it was after all
    }
    renderer_->Resize(columns, rows, at ? std::optional(at->row) : std::nullopt);
  } else {
    return;  // the same size: nothing has moved
  }
  PrepareGeneralEnding();
  SendDrawn();
  Flush();
}

void TerminalSession::TakeStop() {
  if (!terminal_.TakeStop() || ended_) return;
  Flush();
  if (renderer_ && renderer_->HasDrawn()) {
    output_.Append(renderer_->Ending());
    output_.Flush();
  }
  terminal_.Suspend();
  if (stopProcess_ != nullptr) stopProcess_();
  // Noted as any continue: FollowWindow, which comes next, takes the
  // terminal's modes again.
  terminal_.NoteContinue();
}

void TerminalSession::Sleep(int milliseconds) {
  AwaitTakingStops(-1, Deadline::In(milliseconds));
}

void TerminalSession::AwaitReadable(int fd) {
  // A descriptor that cannot be read is not waited for: its read fails at once.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY) return;
  AwaitTakingStops(fd, Deadline::Never());
}

void TerminalSession::AwaitTakingStops(int fd, const Deadline& deadline) {
  while (!terminal_.Await(fd, deadline)) {
    if (renderer_) CheckWindow(StopPoint::Anywhere);
  }
}

void TerminalSession::AskCursorForTheRenderer() {
  if (!renderer_) return;
  if (const std::optional<CursorPosition> at = AskCursorAgain())
    renderer_->SetTerminalCursor(at->row, at->column);
}

std::optional<CursorPosition> TerminalSession::AskFarthestCell(CursorPosition back) {
  const TerminalCapabilities& caps = renderer_->Capabilities();
  output_.Append(caps.CursorAddress(kFarthestCell, kFarthestCell));
  const std::optional<CursorPosition> corner = AskCursorAgain();
  output_.Append(caps.CursorAddress(back.row, back.column));  // the cursor where it was
  output_.Flush();
  return corner;
}

void TerminalSession::AwaitLastResize() {
  if (leftAlone_ || !keyboardTaken_) return;  // the terminal is not read
  Deadline settle = Deadline::In(kResizeSettleMs);
  while (!settle.Passed() && !hungUp_) {
    ReadKeys(settle);
    if (terminal_.TakeResized()) settle = Deadline::In(kResizeSettleMs);
  }
}

void TerminalSession::FollowCursor() {
  if (!renderer_) return;
  renderer_->PlaceTerminalCursor();
  SendDrawn();
  const std::optional<CursorPosition> at = AskCursorAgain();
  if (!at) return;  // without an answer the screen stays where it is
  renderer_->Reanchor(renderer_->WindowColumns(), renderer_->WindowRows(), at->row, at->column);
  SendDrawn();
}

void TerminalSession::SendDrawn() {
  if (!renderer_) return;
  const std::string drawn = renderer_->TakeOutput();
  output_.Append(drawn);
}

void TerminalSession::Flush() {
  if (!renderer_) return;
  if (renderer_->HasDrawn()) {
    renderer_->PlaceTerminalCursor();
    SendDrawn();
    PrepareSignalEnding();
    // The general ending gives back the cursor's style that the output holds.
    if (renderer_->CursorStyleChanged() != generalEndingResetsStyle_) PrepareGeneralEnding();
  }
  if (output_.Pending() > 0) output_.Flush();  // a terminal that fails to write is no use anyway
}

std::optional<CursorPosition> TerminalSession::AskCursorPosition() {
  if (!renderer_ || leftAlone_ || renderer_->Capabilities().CursorPositionQuery().empty())
    return std::nullopt;
  // The question goes out without a cursor placement after it: the answer
  // must tell where the terminal's cursor was found, and it must stay there.
  terminal_.EnterQuiet();
  return AskCursorAgain();
}

std::optional<CursorPosition> TerminalSession::AskCursorAgain() {
  // A terminal that the run has left alone is not read: its keys are the shell's.
  if (!renderer_ || leftAlone_) return std::nullopt;
  const std::string query = renderer_->Capabilities().CursorPositionQuery();
  if (query.empty()) return std::nullopt;
  SendDrawn();
  output_.Append(query);
  output_.Flush();
  const Deadline deadline =
      Deadline::In(keys_.CursorReportSeen() ? kAnsweringTerminalWaitMs : kAnswerWaitMs);
  keys_.ExpectCursorReport();
  std::optional<CursorPosition> report;
  // Keys typed meanwhile go into the decoder with the answer, and stay there.
  while (!(report = keys_.TakeCursorReport()) && !hungUp_ && !deadline.Passed()) {
    ReadKeys(deadline);
  }
  return report;
}

bool TerminalSession::SetBinaryMode() {
  ReadEntry();
  if (!renderer_) return false;
  binaryWanted_ = true;
  if (!leftAlone_) TakeKeyboard();
  return true;
}

void TerminalSession::TakeKeyboard() {
  if (keyboardTaken_ || !binaryWanted_ || !renderer_) return;
  keyboardTaken_ = true;
  terminal_.EnterRaw();
  if (!enhancementAsked_ && renderer_->Capabilities().TakesKeyboardQuestions()) {
    enhancementAsked_ = true;
    AskKeyboardEnhancement();
  }
}

void TerminalSession::AskKeyboardEnhancement() {
  const std::string question = renderer_->Capabilities().HarmlessQuestion(kEnhancementQuery);
  if (question.empty()) return;  // not asked where it could move the cursor
  SendDrawn();                   // the question goes out without moving the terminal's cursor
  output_.Append(question);
  output_.Flush();
  keys_.ForgetAnswers();
  const Deadline deadline = Deadline::In(kAnswerWaitMs);
  // Keys typed meanwhile go into the decoder with the answers, and stay there.
  while (!keys_.Answers().deviceAttributes && !hungUp_ && !deadline.Passed()) ReadKeys(deadline);
  if (!keys_.Answers().enhancement) return;
  terminal_.PushKeyboardEnhancement();
}

std::optional<KBDKEYINFO> TerminalSession::ReadKey(bool wait) {
  ReadEntry();
  if (!renderer_) return std::nullopt;
  TakeKeyboard();
  if (!wait) {
    CheckWindow();
    std::optional<KBDKEYINFO> next = keys_.Next();
    if (!next && ReadKeys(Deadline::In(0))) next = keys_.Next();
    return next;
  }
  Flush();
  for (;;) {
    std::optional<KBDKEYINFO> next = keys_.Next();
    if (!next && !keys_.Pending() && ReadKeys(Deadline::In(0))) next = keys_.Next();
    // Keys typed ahead (a paste) are read on, and a stop waits for the end
    // of a row; a wait that blocks takes it at once.
    CheckWindow(next || keys_.Pending() ? StopPoint::BetweenRows : StopPoint::Anywhere);
    if (!next) next = keys_.Next();  // typed while the window was followed (with an answer)
    if (next) return next;
    if (hungUp_) return std::nullopt;
    if (!keys_.Pending()) {
      ReadKeys(Deadline::Never());
    } else if (!WaitForRestOfKey()) {
      keys_.Timeout();
    }
  }
}

void TerminalSession::DiscardKeys() {
  // Keys typed at a terminal that the run has left alone are the shell's.
  if (keyboardTaken_) terminal_.DiscardInput();
  keys_.Discard();
}

bool TerminalSession::ReadKeys(const Deadline& deadline) {
  std::array<std::uint8_t, 64> bytes;
  bool hungUp = false;
  const std::size_t count = terminal_.Read(bytes, deadline, hungUp);
  if (hungUp) hungUp_ = true;
  keys_.Feed(std::span(bytes).first(count));
  return count > 0;
}

bool TerminalSession::WaitForRestOfKey() {
  const Deadline deadline = Deadline::In(kSequenceWaitMs);
  while (!deadline.Passed() && !hungUp_) {
    if (ReadKeys(deadline)) return true;
    CheckWindow();  // a stop comes after the key
  }
  return false;
}

void TerminalSession::End() {
  if (ended_.exchange(true)) return;
  if (renderer_ && renderer_->HasDrawn()) {
    renderer_->AppendEnding();  // the last drawing and the ending in one write
    SendDrawn();
  }
  if (output_.Pending() > 0) output_.Flush();
  terminal_.Restore();
  // A stop asked for meanwhile: nothing is held any more.
  if (terminal_.TakeStop() && stopProcess_ != nullptr) stopProcess_();
}

void TerminalSession::PrepareSignalEnding() {
  // An ending too long for its buffer is left out: the general one does.
  exactEnding_.Publish(renderer_->Ending(), true);
}

void TerminalSession::PrepareGeneralEnding() {
  const TerminalCapabilities& caps = renderer_->Capabilities();
  // The default colours, the whole window as scroll region (keeping the
  // cursor where it is), the cursor visible on a new row of its own, in the
  // terminal's own style.
  generalEndingResetsStyle_ = renderer_->CursorStyleChanged();
  generalEnding_.Publish(
      caps.Attribute(ATTR_NORMAL) + caps.WholeScrollRegionKeepingCursor(renderer_->WindowRows()) +
          caps.CarriageReturn() + caps.LineFeeds(1) + caps.EraseToEndOfLine() +
          caps.CursorNormal() + (generalEndingResetsStyle_ ? caps.CursorStyleReset() : ""),
      false);
}

void TerminalSession::WriteSignalEnding() const {
  // A terminal that the run has not written to gets nothing.
  if (!output_.EverUsed()) return;
  const bool drawnSince = output_.Pending() > 0;
  output_.FlushFromSignal();
  const std::string_view exact = exactEnding_.Current();
  const std::string_view ending = !drawnSince && !exact.empty() ? exact : generalEnding_.Current();
  if (!ending.empty()) WriteFully(output_.Fd(), ending.data(), ending.size());
}

void TerminalSession::EndFromSignal() const {
  if (!terminal_.IsOpen() || ended_) return;
  WriteSignalEnding();
  terminal_.RestoreFromSignal();
}

bool TerminalSession::StopFromSignal() {
  const bool holdsTerminal = output_.EverUsed() || terminal_.Changed();
  if (stopProcess_ == nullptr || !terminal_.IsOpen() || ended_ || !holdsTerminal) return false;
  terminal_.NoteStop();
  return true;
}

}  // namespace valscope
