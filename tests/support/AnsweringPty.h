// The terminal that most pseudo-terminal cases play: a window of 80 x 25
// that answers the program's two questions, the cursor's place (its last
// row, by default) and the keyboard's protocol (offering the enhancement, by
// default), each answer after its delay; or a terminal that never answers.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/PtySession.h"

namespace valscope::test {

inline constexpr int kWindowColumns = 80;
inline constexpr int kWindowRows = 25;

struct QuestionAnswers {
  std::string keyboard = kOffersEnhancement;
  std::string cursor = CursorReport(kWindowRows);
  std::chrono::milliseconds keyboardDelay{0};
  std::chrono::milliseconds cursorDelay{0};
};

// A terminal that never answers a question.
inline const std::optional<QuestionAnswers> kNoAnswers = std::nullopt;

class AnsweringPty : public PtySession {
 public:
  explicit AnsweringPty(const std::optional<QuestionAnswers>& answers = QuestionAnswers{})
      : PtySession(kWindowColumns, kWindowRows) {
    if (!answers) return;
    AnswerWith({kCursorQuestion, answers->cursor, answers->cursorDelay});
    AnswerWith({kKeyboardQuestion, answers->keyboard, answers->keyboardDelay});
  }
};

}  // namespace valscope::test
